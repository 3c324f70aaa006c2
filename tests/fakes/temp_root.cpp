// temp_root.cpp - temporary ZARVO_ROOT folders for tests.
#include "tests/fakes/temp_root.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "tests/fakes/environment.h"
#include "tests/fakes/scratch_registry.h"

namespace zarvo::fakes {

namespace {

// A new folder under the system's temporary folder; creating it fails when
// the name is taken, so two tests never share one.
std::string MakeUniqueFolder() {
  // A fresh random_device seed on each call, so names differ between test processes as well as
  // between calls.
  std::random_device seed;
  std::mt19937_64 random(seed());
  const auto base = std::filesystem::temp_directory_path();
  // Up to 100 names are tried; with the error_code overload, a taken name makes create_directory
  // return false instead of throwing, and the loop tries again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "zarvo-test-" + std::to_string(random() % 1000000000000ull);
    std::error_code error;
    if (std::filesystem::create_directory(base / name, error)) return (base / name).string();
  }
  throw std::runtime_error("cannot create a temporary folder in " + base.string());
}

}  // namespace

TempRoot::TempRoot() {
  FPath = MakeUniqueFolder();
  // The earlier ZARVO_ROOT is remembered so the destructor can restore it, or unset it when there
  // was none.
  if (const char* previous = std::getenv("ZARVO_ROOT")) {
    FPreviousRoot = previous;
    FHadPreviousRoot = true;
  }
  SetEnvironment("ZARVO_ROOT", FPath);
  FRestoreRegistry = RedirectMachineRegistry();
}

TempRoot::~TempRoot() {
  // Teardown runs in the reverse order of the constructor: registry first, then the variable, then
  // the folder.
  FRestoreRegistry();
  if (FHadPreviousRoot)
    SetEnvironment("ZARVO_ROOT", FPreviousRoot);
  else
    UnsetEnvironment("ZARVO_ROOT");
  std::error_code ignored;
  // Errors are ignored so the destructor never throws; anything that cannot be removed stays
  // behind.
  std::filesystem::remove_all(FPath, ignored);
}

std::string TempRoot::Make(const std::string& relative) const {
  const std::filesystem::path full = std::filesystem::path(FPath) / relative;
  // Only the parent folders are made, not the file; this overload throws when they cannot be
  // created.
  std::filesystem::create_directories(full.parent_path());
  return full.string();
}

std::string TempRoot::WriteFile(const std::string& relative, const std::string& content) const {
  const std::string full = Make(relative);
  // Binary mode writes the bytes of `content` unchanged; the full path is returned whether or not
  // the write succeeded.
  std::ofstream out(full, std::ios::binary);
  out << content;
  return full;
}

std::string TempRoot::ReadFile(const std::string& path) {
  // A missing or unreadable file yields an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace zarvo::fakes
