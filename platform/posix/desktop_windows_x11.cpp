// desktop_windows_x11.cpp - the top-level windows of the X11 display, read through libX11.
//
// libX11 and libXRes are loaded at run time, and only when DISPLAY is set,
// so the unattended setup runs on machines without any X libraries and the
// service never links them. A window's class is the class part of
// WM_CLASS. Its process is the one the X server itself reports for the
// connection that created the window (the X-Resource extension's client
// ids), never what the window claims: _NET_WM_PID is set by the client
// and, since the setup runs as root, would let any client on the display
// have any process ended. The server's answer names a process of this
// machine only when it reports this program's own pid for its own
// connection (a remote or containerised server does not); otherwise, or
// without the extension, no window has a known process. Windows come from
// the root window's children and the window manager's _NET_CLIENT_LIST (a
// reparenting window manager puts the clients below its frames).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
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
constexpr char kResLibraryName[] = "libXRes.so.1";
// XResQueryClientIds came with version 1.2 of the extension.
constexpr int kResMajor = 1;
constexpr int kResMinor = 2;

// A library opened at run time, closed with its owner.
struct LoadedLibrary {
  void* handle = nullptr;

  bool Open(const char* name) {
    handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    return handle != nullptr;
  }
  template <typename Fn>
  bool Bind(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(::dlsym(handle, name));
    return fn != nullptr;
  }
  ~LoadedLibrary() {
    if (handle != nullptr) ::dlclose(handle);
  }
};

// The few libX11 entry points the sweep uses.
struct Xlib : LoadedLibrary {
  decltype(&::XOpenDisplay) OpenDisplay = nullptr;
  decltype(&::XCloseDisplay) CloseDisplay = nullptr;
  decltype(&::XDefaultRootWindow) RootOf = nullptr;
  decltype(&::XQueryTree) QueryTree = nullptr;
  decltype(&::XFree) Free = nullptr;
  decltype(&::XInternAtom) InternAtom = nullptr;
  decltype(&::XGetWindowProperty) GetWindowProperty = nullptr;
  decltype(&::XSetErrorHandler) SetErrorHandler = nullptr;
  decltype(&::XCreateSimpleWindow) CreateSimpleWindow = nullptr;
  decltype(&::XDestroyWindow) DestroyWindow = nullptr;

  bool Load() {
    return Open(kLibraryName) && Bind(OpenDisplay, "XOpenDisplay") &&
           Bind(CloseDisplay, "XCloseDisplay") && Bind(RootOf, "XDefaultRootWindow") &&
           Bind(QueryTree, "XQueryTree") && Bind(Free, "XFree") &&
           Bind(InternAtom, "XInternAtom") && Bind(GetWindowProperty, "XGetWindowProperty") &&
           Bind(SetErrorHandler, "XSetErrorHandler") &&
           Bind(CreateSimpleWindow, "XCreateSimpleWindow") && Bind(DestroyWindow, "XDestroyWindow");
  }
};

// The X-Resource extension's entry points: which process a client is.
struct XRes : LoadedLibrary {
  decltype(&::XResQueryExtension) QueryExtension = nullptr;
  decltype(&::XResQueryVersion) QueryVersion = nullptr;
  decltype(&::XResQueryClientIds) QueryClientIds = nullptr;
  decltype(&::XResGetClientPid) GetClientPid = nullptr;
  decltype(&::XResClientIdsDestroy) ClientIdsDestroy = nullptr;

  bool Load() {
    return Open(kResLibraryName) && Bind(QueryExtension, "XResQueryExtension") &&
           Bind(QueryVersion, "XResQueryVersion") && Bind(QueryClientIds, "XResQueryClientIds") &&
           Bind(GetClientPid, "XResGetClientPid") && Bind(ClientIdsDestroy, "XResClientIdsDestroy");
  }
  // Whether the display's server answers client-id queries.
  bool Usable(Display* display) const {
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    return QueryExtension(display, &event_base, &error_base) &&
           QueryVersion(display, &major, &minor) != 0 &&
           (major > kResMajor || (major == kResMajor && minor >= kResMinor));
  }
  // The process of the client that created `resource`, as the server knows
  // it from the connection; 0 when it does not know (a client over TCP, or
  // the resource gone).
  int64_t OwnerProcess(Display* display, XID resource) const {
    XResClientIdSpec spec{};
    spec.client = resource;
    spec.mask = XRES_CLIENT_ID_PID_MASK;
    long count = 0;
    XResClientIdValue* ids = nullptr;
    if (QueryClientIds(display, 1, &spec, &count, &ids) != Success) return 0;
    int64_t pid = 0;
    for (long i = 0; i < count && pid == 0; ++i) {
      const pid_t found = GetClientPid(&ids[i]);
      if (found > 0) pid = found;
    }
    ClientIdsDestroy(count, ids);
    return pid;
  }
};

// Windows may vanish while they are read; such errors are expected.
int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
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

    XRes res;
    const bool owners_known =
        res.Load() && res.Usable(display) && ServerSharesOurProcesses(x, res, display, root);
    for (Window w : candidates) {
      const std::string wm_class = PropertyText(x, display, w, XA_WM_CLASS);
      if (wm_class.empty()) continue;
      TopLevelWindow window;
      // WM_CLASS holds "instance\0class\0".
      const size_t nul = wm_class.find('\0');
      if (nul == std::string::npos) continue;
      window.class_name = wm_class.substr(nul + 1, wm_class.find('\0', nul + 1) - nul - 1);
      if (owners_known) {
        const int64_t owner = res.OwnerProcess(display, w);
        if (ProcessAlive(owner)) window.process_id = owner;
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
  // Whether the server's pids are this machine's: it must name this very
  // program as the owner of a window just made for the purpose.
  static bool ServerSharesOurProcesses(Xlib& x, const XRes& res, Display* display, Window root) {
    const Window probe = x.CreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    if (probe == None) return false;
    const bool ours = res.OwnerProcess(display, probe) == ::getpid();
    x.DestroyWindow(display, probe);
    return ours;
  }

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
