// desktop_windows_x11.cpp - the top-level windows of the X11 display, read through libX11.
//
// libX11 is loaded at run time, and only when DISPLAY is set, so the
// unattended setup runs on machines without any X libraries and the
// service never links them. A window's class is the class part of
// WM_CLASS; its process is _NET_WM_PID, trusted only when WM_CLIENT_MACHINE
// names this host and the process is alive here. Windows come from the
// root window's children and the window manager's _NET_CLIENT_LIST (a
// reparenting window manager puts the clients below its frames).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/desktop_windows.h"

namespace zarvo::platform {
namespace {

constexpr char kLibraryName[] = "libX11.so.6";

// The few libX11 entry points the sweep uses.
struct Xlib {
  void* handle = nullptr;
  decltype(&::XOpenDisplay) OpenDisplay = nullptr;
  decltype(&::XCloseDisplay) CloseDisplay = nullptr;
  decltype(&::XDefaultRootWindow) RootOf = nullptr;
  decltype(&::XQueryTree) QueryTree = nullptr;
  decltype(&::XFree) Free = nullptr;
  decltype(&::XInternAtom) InternAtom = nullptr;
  decltype(&::XGetWindowProperty) GetWindowProperty = nullptr;
  decltype(&::XSetErrorHandler) SetErrorHandler = nullptr;

  bool Load() {
    handle = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    const auto bind = [this](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(handle, name));
      return fn != nullptr;
    };
    return bind(OpenDisplay, "XOpenDisplay") && bind(CloseDisplay, "XCloseDisplay") &&
           bind(RootOf, "XDefaultRootWindow") && bind(QueryTree, "XQueryTree") &&
           bind(Free, "XFree") && bind(InternAtom, "XInternAtom") &&
           bind(GetWindowProperty, "XGetWindowProperty") &&
           bind(SetErrorHandler, "XSetErrorHandler");
  }
  ~Xlib() {
    if (handle != nullptr) ::dlclose(handle);
  }
};

// Windows may vanish while they are read; such errors are expected.
int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

bool ProcessAlive(int64_t pid) {
  return pid > 1 && pid <= INT_MAX && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

class X11DesktopWindows : public DesktopWindows {
 public:
  bool EnumerateTopLevelWindows(std::vector<TopLevelWindow>& windows) override {
    windows.clear();
    const char* display_name = std::getenv("DISPLAY");
    if (display_name == nullptr || *display_name == '\0') return true;  // no desktop
    Xlib x;
    if (!x.Load()) return false;
    Display* display = x.OpenDisplay(display_name);
    if (display == nullptr) return false;
    auto* previous = x.SetErrorHandler(IgnoreXErrors);

    const Window root = x.RootOf(display);
    std::set<Window> candidates;
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    const bool listed = x.QueryTree(display, root, &root_return, &parent, &children, &count) != 0;
    if (listed) {
      for (unsigned int i = 0; i < count; ++i) candidates.insert(children[i]);
      if (children != nullptr) x.Free(children);
    }
    const Atom client_list = x.InternAtom(display, "_NET_CLIENT_LIST", True);
    if (client_list != None)
      for (long id : Property32(x, display, root, client_list, XA_WINDOW))
        candidates.insert(static_cast<Window>(id));

    const Atom wm_pid = x.InternAtom(display, "_NET_WM_PID", True);
    const std::string host = HostName();
    for (Window w : candidates) {
      const std::string wm_class = PropertyText(x, display, w, XA_WM_CLASS);
      if (wm_class.empty()) continue;
      TopLevelWindow window;
      // WM_CLASS holds "instance\0class\0".
      const size_t nul = wm_class.find('\0');
      if (nul == std::string::npos) continue;
      window.class_name = wm_class.substr(nul + 1, wm_class.find('\0', nul + 1) - nul - 1);
      std::string machine = PropertyText(x, display, w, XA_WM_CLIENT_MACHINE);
      machine = machine.substr(0, machine.find('\0'));
      if (wm_pid != None && !host.empty() && machine == host) {
        const auto pids = Property32(x, display, w, wm_pid, XA_CARDINAL);
        if (!pids.empty() && ProcessAlive(pids[0])) window.process_id = pids[0];
      }
      windows.push_back(window);
    }
    x.SetErrorHandler(previous);
    x.CloseDisplay(display);
    return listed;
  }

  void TerminateProcess(int64_t process_id) override {
    if (process_id <= 1 || process_id > INT_MAX || process_id == ::getpid()) return;
    ::kill(static_cast<pid_t>(process_id), SIGTERM);
  }

 private:
  static std::string PropertyText(Xlib& x, Display* display, Window w, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (x.GetWindowProperty(display, w, property, 0, 1024, False, AnyPropertyType, &type, &format,
                            &items, &after, &data) != Success ||
        data == nullptr)
      return {};
    std::string text;
    if (format == 8) text.assign(reinterpret_cast<const char*>(data), items);
    x.Free(data);
    return text;
  }

  static std::vector<long> Property32(Xlib& x, Display* display, Window w, Atom property,
                                      Atom expected) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (x.GetWindowProperty(display, w, property, 0, 65536, False, expected, &type, &format, &items,
                            &after, &data) != Success ||
        data == nullptr)
      return values;
    // Xlib hands 32-bit items back as longs.
    if (format == 32 && type == expected) {
      const long* items_data = reinterpret_cast<const long*>(data);
      values.assign(items_data, items_data + items);
    }
    x.Free(data);
    return values;
  }
};

}  // namespace

std::unique_ptr<DesktopWindows> OpenDesktopWindows() {
  return std::make_unique<X11DesktopWindows>();
}

}  // namespace zarvo::platform
