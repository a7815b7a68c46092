// Output that must wait until it is known to be wanted, or until a document reaches its place:
// the bytes go to an anonymous temporary file, made at the first write, that disappears when it
// is closed. release(out) copies them to out and passes every later write straight on, so what
// fits the writer's own buffer never touches the disk. Throws FileError (io-error, no file name)
// when the file cannot be made, written or read.
#pragma once

#include <cstdio>
#include <ostream>
#include <streambuf>

namespace zelmora {

class Spool : public std::streambuf {
 public:
  Spool() = default;
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;
  ~Spool() override;

  void release(std::ostream& out);

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int_type overflow(int_type c) override;

 private:
  std::FILE* m_file = nullptr;
  std::ostream* m_out = nullptr;
};

}  // namespace zelmora
