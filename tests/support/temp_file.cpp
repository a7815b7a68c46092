/*
 * Gives a test a private folder that lives as long as its TempDir, and helpers to read a file back
 * whole and to count open descriptors.
 */
#include "tests/support/temp_file.h"

#include <dirent.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zelmora::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelmora-XXXXXX").string();
  // mkdtemp overwrites the six X in place, so pattern holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary folder");
  }
  m_path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken rights away from the folder, and without them remove_all could not empty
  // it.
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  const std::string file = (m_path / name).string();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    throw std::runtime_error("cannot write " + file);
  }
  return file;
}

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int openDescriptorCount() {
  int count = 0;
  // The count includes the descriptor this iterator holds, so compare two counts rather than one
  // with a fixed number.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    static_cast<void>(entry);
    ++count;
  }
  return count;
}

}  // namespace zelmora::test
