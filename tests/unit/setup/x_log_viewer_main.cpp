// x_log_viewer_main.cpp - a stand-in log viewer for the sweep's tests: one "TFrmLog" window.
//
// Usage: zarvo_test_x_log_viewer <claimed-pid>. Connects to $DISPLAY,
// makes a top-level window of class "TFrmLog" whose _NET_WM_PID and
// WM_CLIENT_MACHINE claim the process `claimed-pid` on this host (a lie
// when that is not this program), writes "ready" and a line end to
// standard output, and then waits to be ended.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <claimed-pid>\n", argv[0]);
    return 2;
  }
  const long claimed = std::strtol(argv[1], nullptr, 10);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 50, 0, 0, 0);

  char instance[] = "logviewer";
  char class_name[] = "TFrmLog";
  XClassHint hint{instance, class_name};
  XSetClassHint(display, window, &hint);

  char host[HOST_NAME_MAX + 1] = {};
  gethostname(host, sizeof host - 1);
  XChangeProperty(display, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<unsigned char*>(host), static_cast<int>(std::strlen(host)));
  const Atom wm_pid = XInternAtom(display, "_NET_WM_PID", False);
  XChangeProperty(display, window, wm_pid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&claimed), 1);
  XMapWindow(display, window);
  XSync(display, False);

  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) pause();
}
