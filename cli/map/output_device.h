// The picture's file, written through a descriptor so that a failed write is caught with the
// system's reason, and a file left half written is removed.
#pragma once

#include <QIODevice>
#include <string>

namespace zelmora::cli {

class OutputDevice : public QIODevice {
 public:
  // Creates or truncates path. Throws FileError (io-error) when it cannot.
  explicit OutputDevice(std::string path);
  ~OutputDevice() override;
  OutputDevice(const OutputDevice&) = delete;
  OutputDevice& operator=(const OutputDevice&) = delete;

  // Closes the file. Throws FileError (io-error) naming the file when any write or the close
  // failed, and removes the file then; the file is removed too when finish is never called.
  void finish();

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 size) override;

 private:
  // Only a regular file is removed: an output such as a device stays where it is.
  void removeFile() const;
  [[noreturn]] void fail(int error);

  std::string m_path;
  int m_descriptor = -1;
  int m_error = 0;
  bool m_removable = false;
};

}  // namespace zelmora::cli
