// temp_root.cpp - temporary ZARVO_ROOT folders for tests.
#include "tests/fakes/temp_root.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zarvo::testing {

TempRoot::TempRoot() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zarvo-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  if (const char* previous = std::getenv("ZARVO_ROOT")) {
    previous_root_ = previous;
    had_previous_root_ = true;
  }
  ::setenv("ZARVO_ROOT", path_.c_str(), 1);
}

TempRoot::~TempRoot() {
  if (had_previous_root_)
    ::setenv("ZARVO_ROOT", previous_root_.c_str(), 1);
  else
    ::unsetenv("ZARVO_ROOT");
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempRoot::Make(const std::string& relative) const {
  const std::filesystem::path full = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(full.parent_path());
  return full.string();
}

std::string TempRoot::WriteFile(const std::string& relative, const std::string& content) const {
  const std::string full = Make(relative);
  std::ofstream out(full, std::ios::binary);
  out << content;
  return full;
}

std::string TempRoot::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace zarvo::testing
