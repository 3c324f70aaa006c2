// graphical_display.h - whether this session has a display that windows can be shown on.
//
// The setup program shows its forms only where a person can see them;
// started unattended without a display it installs with text output
// instead. Windows: a desktop session always has one. Linux: an X11 or
// Wayland display named in the environment.
#pragma once

namespace zarvo::platform {

bool GraphicalDisplayAvailable();

}  // namespace zarvo::platform
