// Files in a private temporary folder, removed when the test ends.
#pragma once

#include <filesystem>
#include <string>

namespace zelmora::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
  // Writes bytes to a file of that name in the folder and returns its full path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path m_path;
};

[[nodiscard]] std::string readWholeFile(const std::string& path);
// The number of file descriptors this process has open, to catch leaked openings.
[[nodiscard]] int openDescriptorCount();

}  // namespace zelmora::test
