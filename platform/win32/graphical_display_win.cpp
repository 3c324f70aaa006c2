// graphical_display_win.cpp - a Windows desktop session always has a display.
#include "platform/graphical_display.h"

namespace zarvo::platform {

bool GraphicalDisplayAvailable() {
  return true;
}

}  // namespace zarvo::platform
