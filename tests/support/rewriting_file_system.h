// Another program's write, at the moment a save opens the file: the file system's real files,
// except that an opening for writing first puts other bytes in the file.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "model/file_system.h"

namespace zelmora::test {

class RewritesOnWritingOpen : public FileSystem {
 public:
  RewritesOnWritingOpen(std::string path, std::string bytes)
      : m_path(std::move(path)), m_bytes(std::move(bytes)) {}

  std::unique_ptr<PlatformFile> open(const std::string& path, OpenMode mode) override {
    if (mode == OpenMode::ReadWrite) {
      std::ofstream(m_path, std::ios::binary | std::ios::trunc) << m_bytes;
    }
    return FileSystem::system().open(path, mode);
  }

 private:
  std::string m_path;
  std::string m_bytes;
};

}  // namespace zelmora::test
