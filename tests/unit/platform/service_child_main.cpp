// service_child_main.cpp - a stand-in service program for the process supervisor's tests.
//
// Writes its pid and the ZARVO_ROOT it was given to $ZARVO_ROOT/child.txt,
// then waits for SIGTERM and exits 0. With ZARVO_TEST_CHILD_IGNORE_TERM=1
// it ignores SIGTERM, as a service that hangs in its stop would.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

int main() {
  const char* ignore_text = std::getenv("ZARVO_TEST_CHILD_IGNORE_TERM");
  const bool ignore_term = ignore_text != nullptr && std::string(ignore_text) == "1";
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  if (ignore_term)
    ::signal(SIGTERM, SIG_IGN);
  else
    ::sigprocmask(SIG_BLOCK, &term, nullptr);
  const char* root = std::getenv("ZARVO_ROOT");
  const std::string root_text = root != nullptr ? root : "";
  {
    std::ofstream out(root_text + "/child.txt.tmp");
    out << ::getpid() << "\n" << root_text << "\n";
  }
  std::rename((root_text + "/child.txt.tmp").c_str(), (root_text + "/child.txt").c_str());
  if (ignore_term) {
    while (true) ::pause();
  }
  int sig = 0;
  sigwait(&term, &sig);
  return 0;
}
