// temp_root.h - a temporary ZARVO_ROOT for one test.
//
// Creates a fresh folder, points ZARVO_ROOT at it for the test's life and
// removes it afterwards, so nothing a test does touches the real machine.
// The machine registry starts empty too (see scratch_registry.h).
#pragma once

#include <functional>
#include <string>

namespace zarvo::fakes {

class TempRoot {
 public:
  TempRoot();
  ~TempRoot();
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  const std::string& path() const { return FPath; }
  // <root>/<relative>, with its parent folders created.
  std::string Make(const std::string& relative) const;
  // Writes `content` to <root>/<relative>, creating folders.
  std::string WriteFile(const std::string& relative, const std::string& content) const;
  static std::string ReadFile(const std::string& path);

 private:
  std::string FPath;
  std::string FPreviousRoot;
  bool FHadPreviousRoot = false;
  std::function<void()> FRestoreRegistry;
};

}  // namespace zarvo::fakes
