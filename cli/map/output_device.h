// The picture's file, written through a descriptor that the command opened, so that a failed
// write is caught with the system's reason.
#pragma once

#include <QIODevice>
#include <string>

namespace zelmora::cli {

class OutputDevice : public QIODevice {
 public:
  // Writes to descriptor, which stays open; path names it in the messages.
  OutputDevice(int descriptor, std::string path);
  OutputDevice(const OutputDevice&) = delete;
  OutputDevice& operator=(const OutputDevice&) = delete;

  // Ends the writes. Throws FileError (io-error) naming the file when any write failed.
  void finish();

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 size) override;

 private:
  std::string m_path;
  int m_descriptor;
  int m_error = 0;
};

}  // namespace zelmora::cli
