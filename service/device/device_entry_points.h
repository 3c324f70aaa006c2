// device_entry_points.h - the sixteen entry points of the device library
// DllZarvoCaller, as the library exports them and the monitor calls them.
//
// Argument kinds: a "line" is a pointer to a signed 16-bit line number the
// call fills in; a text buffer is a NUL-terminated 8-bit text of N spaces
// (N = 300 or 100) in the system code page, overwritten by the call; a wide
// output is a pointer to an empty `char16_t*` that receives a NUL-terminated
// UTF-16 text allocated with malloc, which the caller releases with free.
// The other pointer arguments receive values nobody uses. Only the result of
// GetNewAnswer is used (its low 8 bits are the pending event's code).
// Shared by the monitor's binding and the simulated device library, so both
// sides agree on every signature.
#pragma once

#include <cstdint>

#include "platform/calling_convention.h"

namespace zarvo::service {

inline constexpr char kDeviceLibraryName[] = "DllZarvoCaller.dll";

// Event codes as GetNewAnswer reports them; 0 when no event is pending.
enum DeviceEventCode : uint8_t {
  kDeviceNoEvent = 0,
  kDeviceAnswer = 1,
  kDeviceCallerID = 2,
  kDeviceHockOn = 3,
  kDeviceHockOff = 4,
  kDeviceDialNumber = 5,
  kDeviceRing = 6,
  kDeviceLineDisconnect = 7,
  kDeviceMissedCall = 8,
  kDeviceConnect = 9,
  kDeviceDisConnect = 10,
  kDeviceLineConnect = 20,
};

inline constexpr int kNewAnswerBufferSize = 300;
inline constexpr int kCallerIDBufferSize = 300;
inline constexpr int kDialNumberBufferSize = 100;

extern "C" {
using GetVerDllFn = int32_t(ZARVO_STDCALL*)(char16_t** text);
using GetNewAnswerFn = uint16_t(ZARVO_STDCALL*)(char* buffer300);
using GetAnswerFn = int32_t(ZARVO_STDCALL*)(int32_t* out32, int16_t* line);
using GetCallerIDFn = int32_t(ZARVO_STDCALL*)(int32_t* out32, int16_t* line, char* buffer300);
using GetHockOnFn = int32_t(ZARVO_STDCALL*)(int32_t* out32, int16_t* line, int16_t* out16);
using GetHockOffFn = int32_t(ZARVO_STDCALL*)(int32_t* out32, int16_t* line);
using GetDialNumber2Fn = int32_t(ZARVO_STDCALL*)(int32_t* out32, int16_t* line, char* buffer100);
using GetRingFn = int32_t(ZARVO_STDCALL*)(int32_t* out32, int16_t* line, int16_t* out16);
using GetLineDisconnectFn = int32_t(ZARVO_STDCALL*)(int32_t* out32, int16_t* line);
using GetMissedCallFn = int32_t(ZARVO_STDCALL*)(int32_t* out32, int16_t* line, int16_t* out16);
using GetDeviceConnectFn = int32_t(ZARVO_STDCALL*)(int32_t* out32, int16_t* out16,
                                                   int16_t* line_count);
using GetFirmware_VerFn = int32_t(ZARVO_STDCALL*)(char16_t** text);
using Get_Line_NOFn = int32_t(ZARVO_STDCALL*)(char16_t** text);
using GetVerDeviceFn = int32_t(ZARVO_STDCALL*)(char16_t** text);
using GetLineStatusFn = int32_t(ZARVO_STDCALL*)(char16_t** text);
using GetDeviceDisConnectFn = int32_t(ZARVO_STDCALL*)(int32_t* out32);
}

// The entry points' addresses, looked up by these exact names.
struct DeviceEntryPoints {
  GetVerDllFn GetVerDll = nullptr;
  GetNewAnswerFn GetNewAnswer = nullptr;
  GetAnswerFn GetAnswer = nullptr;
  GetCallerIDFn GetCallerID = nullptr;
  GetHockOnFn GetHockOn = nullptr;
  GetHockOffFn GetHockOff = nullptr;
  GetDialNumber2Fn GetDialNumber2 = nullptr;
  GetRingFn GetRing = nullptr;
  GetLineDisconnectFn GetLineDisconnect = nullptr;
  GetMissedCallFn GetMissedCall = nullptr;
  GetDeviceConnectFn GetDeviceConnect = nullptr;
  GetFirmware_VerFn GetFirmware_Ver = nullptr;
  Get_Line_NOFn Get_Line_NO = nullptr;
  GetVerDeviceFn GetVerDevice = nullptr;
  GetLineStatusFn GetLineStatus = nullptr;
  GetDeviceDisConnectFn GetDeviceDisConnect = nullptr;
};

}  // namespace zarvo::service
