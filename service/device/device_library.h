// device_library.h - the device library as the device monitor calls it.
//
// `DeviceLibrary` is the monitor's view of the entry points it polls (the
// sixteenth, GetVerDll, is called once, through CallGetVerDll): texts come
// back as trimmed UTF-8, line numbers as plain integers, and a call that
// fails throws DeviceCallError, which the calling handler catches like any
// other failure of its step. `BindDeviceLibrary` makes one from the entry
// points of a loaded library; tests give the monitor a scripted one.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/dynamic_library.h"
#include "service/device/device_entry_points.h"

namespace zarvo::service {

class DeviceCallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a line event's fetch call delivers: the line number and, for caller
// ID and dialled digits, the text of its buffer.
struct LineFetch {
  int16_t line = 0;
  std::string text;
};

class DeviceLibrary {
 public:
  virtual ~DeviceLibrary() = default;

  // The pending event's code (low 8 bits of the result), 0 when none.
  virtual uint8_t GetNewAnswer() = 0;
  virtual LineFetch GetAnswer() = 0;
  virtual LineFetch GetCallerID() = 0;  // text: the caller's number
  virtual LineFetch GetHockOn() = 0;
  virtual LineFetch GetHockOff() = 0;
  virtual LineFetch GetDialNumber2() = 0;  // text: the digits
  virtual LineFetch GetRing() = 0;
  virtual LineFetch GetLineDisconnect() = 0;
  virtual LineFetch GetMissedCall() = 0;
  // The call writes the line count into `line_count` itself.
  virtual void GetDeviceConnect(int16_t& line_count) = 0;
  virtual std::string GetFirmware_Ver() = 0;
  virtual std::string Get_Line_NO() = 0;
  virtual std::string GetVerDevice() = 0;
  virtual std::string GetLineStatus() = 0;
  virtual void GetDeviceDisConnect() = 0;
};

// Looks up the entry points by name. `GetVerDll` is looked up on its own
// (it is the first call the monitor makes); ResolveOthers fills the other
// fifteen and returns false when any is missing.
GetVerDllFn ResolveGetVerDll(platform::DynamicLibrary& library);
bool ResolveOthers(platform::DynamicLibrary& library, DeviceEntryPoints& points);

// Calls through `points`; `library` is kept loaded while the result lives.
std::unique_ptr<DeviceLibrary> BindDeviceLibrary(std::shared_ptr<platform::DynamicLibrary> library,
                                                 const DeviceEntryPoints& points);

// Calls GetVerDll through its address and returns its text.
std::string CallGetVerDll(GetVerDllFn get_ver_dll);

// The text of a buffer of `size` characters as the library left it: all
// characters taken, converted from the system code page, blanks and control
// characters stripped at both ends.
std::string BufferText(const char* buffer, size_t size);

}  // namespace zarvo::service
