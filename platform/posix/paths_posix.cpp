// paths_posix.cpp - the fixed places, all under ZARVO_ROOT.
#include <cstdlib>
#include <string>

#include "platform/paths.h"

namespace zarvo::platform {

// An unset or empty ZARVO_ROOT gives "/", so every path below resolves to the system's own
// folders.
std::string ZarvoRoot() {
  const char* root = std::getenv("ZARVO_ROOT");
  if (root == nullptr || *root == '\0') return "/";
  return root;
}

// A slash is added only when the folder lacks one. JoinPath("/", "x") gives "/x",
// JoinPath("/tmp/r", "x") gives "/tmp/r/x", and an empty folder returns the name unchanged.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string StateFolder() {
  return JoinPath(ZarvoRoot(), "var/lib/zarvo-callerid");
}
std::string RegistryFile() {
  return JoinPath(StateFolder(), "registry.sqlite");
}
std::string MachineKeyFile() {
  return JoinPath(StateFolder(), "machine.key");
}
std::string DiagnosticLogFile() {
  return JoinPath(ZarvoRoot(), "var/log/CallerIDLog.txt");
}
// These Windows-named folders map to the install's bin and lib folders under the root.
std::string WindowsFolder() {
  return JoinPath(ZarvoRoot(), "opt/zarvo-callerid/bin");
}
std::string SystemFolder() {
  return JoinPath(ZarvoRoot(), "opt/zarvo-callerid/lib");
}
std::string ServiceProgramFileName() {
  return "ZarvoCallerIDService";
}
std::string DeviceLibraryFileName() {
  return "libDllZarvoCaller.so";
}

}  // namespace zarvo::platform
