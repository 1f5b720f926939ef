/*
 * Creates a uniquely named directory, writes files below it on request and deletes the whole tree
 * on destruction.
 */
#include "support/TempDirectory.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace zorvan::testing {

namespace fs = std::filesystem;

TempDirectory::TempDirectory() {
  std::string pattern = (fs::temp_directory_path() / "zorvan-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing from the destructor.
  fs::remove_all(path_, ec);
}

std::string TempDirectory::write(const std::string& relative, const std::string& content) const {
  const fs::path file = fs::path(path_) / relative;
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
  return file.string();
}

}  // namespace zorvan::testing
