// graphical_display_posix.cpp - a display is there when DISPLAY or WAYLAND_DISPLAY names one.
#include <cstdlib>

#include "platform/graphical_display.h"

namespace zarvo::platform {
namespace {

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool GraphicalDisplayAvailable() {
  return Named("DISPLAY") || Named("WAYLAND_DISPLAY");
}

}  // namespace zarvo::platform
