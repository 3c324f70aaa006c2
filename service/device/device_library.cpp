// device_library.cpp - calling the device library's entry points: buffers
// of spaces, 16-bit line numbers and malloc'ed UTF-16 outputs.
#include "service/device/device_library.h"

#include <array>
#include <cstdlib>
#include <string_view>

#include "common/text/text.h"
#include "common/text/utf.h"
#include "platform/charset.h"
#include "platform/system_string.h"

namespace zarvo::service {
namespace {

// A buffer of `Size` spaces plus the terminating NUL, on the stack: the
// monitor polls ten times a second.
template <size_t Size>
std::array<char, Size + 1> SpaceBuffer() {
  // For a Size of 300 the array holds 301 characters: indexes 0 to 299 are spaces and index 300 is
  // the NUL, so the library receives a text exactly 300 characters long that it may overwrite in
  // place.
  std::array<char, Size + 1> buffer;
  buffer.fill(' ');
  buffer[Size] = '\0';
  return buffer;
}

// Takes over a wide output: its text, and the system wide string released.
std::string TakeWide(char16_t* text) {
  if (text == nullptr) return {};  // an empty wide string is a null one
  // The view stops at the first NUL, so the text's length is measured before any conversion.
  std::u16string_view view(text);
  std::string utf8 = text::Utf16ToUtf8(view);
  // The release comes only after the conversion, because `view` points into this memory; releasing
  // it first would leave the conversion reading freed memory.
  platform::FreeSystemWideString(text);
  return utf8;
}

// Runs one library call; anything it throws becomes DeviceCallError, the
// failure its calling step handles.
template <typename Call>
auto Guarded(const char* name, Call&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const DeviceCallError&) {
    throw;
  } catch (const std::exception& e) {
    throw DeviceCallError(std::string(name) + ": " + e.what());
  } catch (...) {
    // A thrown value that is not a std::exception has no message, so only the entry point's name
    // remains, e.g. "GetRing failed".
    throw DeviceCallError(std::string(name) + " failed");
  }
}

// Hands the library the address of a null pointer for its output; the entry point's own return
// value is ignored, and a call that leaves the pointer null yields an empty string through
// TakeWide.
template <typename Fn>
std::string WideCall(const char* name, Fn fn) {
  return Guarded(name, [&] {
    char16_t* text = nullptr;
    fn(&text);
    return TakeWide(text);
  });
}

// The library writes the line number straight into `fetch.line`; `out32` only receives a value
// nothing reads, and the return value is discarded.
template <typename Fn>
LineFetch LineCall(const char* name, Fn fn) {
  return Guarded(name, [&] {
    int32_t out32 = 0;
    LineFetch fetch;
    fn(&out32, &fetch.line);
    return fetch;
  });
}

// Same as LineCall, with a further 16-bit output that is received and then dropped.
template <typename Fn>
LineFetch LineCall16(const char* name, Fn fn) {
  return Guarded(name, [&] {
    int32_t out32 = 0;
    int16_t out16 = 0;
    LineFetch fetch;
    fn(&out32, &fetch.line, &out16);
    return fetch;
  });
}

// The whole buffer of Size characters is read back, not just up to a NUL, and BufferText trims it,
// so digits the library wrote at the start followed by its NUL and the untouched spaces come back
// as the digits alone.
template <size_t Size, typename Fn>
LineFetch LineBufferCall(const char* name, Fn fn) {
  return Guarded(name, [&] {
    int32_t out32 = 0;
    LineFetch fetch;
    auto buffer = SpaceBuffer<Size>();
    fn(&out32, &fetch.line, buffer.data());
    fetch.text = BufferText(buffer.data(), Size);
    return fetch;
  });
}

// Keeps a shared owner of the loaded library, so the addresses copied into FP stay valid for as
// long as this object exists.
class BoundLibrary : public DeviceLibrary {
 public:
  BoundLibrary(std::shared_ptr<platform::DynamicLibrary> library, const DeviceEntryPoints& points)
      : FLibrary(std::move(library)), FP(points) {}

  uint8_t GetNewAnswer() override {
    return Guarded("GetNewAnswer", [&] {
      auto buffer = SpaceBuffer<kNewAnswerBufferSize>();
      // Only the low byte of the 16-bit result is the event code, e.g. a result of 0x0102 gives 2
      // (kDeviceCallerID); the buffer is passed because the signature requires it, and it is not
      // read afterwards.
      return static_cast<uint8_t>(FP.GetNewAnswer(buffer.data()) & 0xFF);
    });
  }
  LineFetch GetAnswer() override { return LineCall("GetAnswer", FP.GetAnswer); }
  LineFetch GetCallerID() override {
    return LineBufferCall<kCallerIDBufferSize>("GetCallerID", FP.GetCallerID);
  }
  LineFetch GetHockOn() override { return LineCall16("GetHockOn", FP.GetHockOn); }
  LineFetch GetHockOff() override { return LineCall("GetHockOff", FP.GetHockOff); }
  LineFetch GetDialNumber2() override {
    return LineBufferCall<kDialNumberBufferSize>("GetDialNumber2", FP.GetDialNumber2);
  }
  LineFetch GetRing() override { return LineCall16("GetRing", FP.GetRing); }
  LineFetch GetLineDisconnect() override {
    return LineCall("GetLineDisconnect", FP.GetLineDisconnect);
  }
  LineFetch GetMissedCall() override { return LineCall16("GetMissedCall", FP.GetMissedCall); }
  void GetDeviceConnect(int16_t& line_count) override {
    Guarded("GetDeviceConnect", [&] {
      int32_t out32 = 0;
      int16_t out16 = 0;
      // `line_count` is handed directly to the library, so the caller's variable is written by the
      // library itself; the other two outputs are discarded.
      FP.GetDeviceConnect(&out32, &out16, &line_count);
    });
  }
  std::string GetFirmware_Ver() override { return WideCall("GetFirmware_Ver", FP.GetFirmware_Ver); }
  std::string Get_Line_NO() override { return WideCall("Get_Line_NO", FP.Get_Line_NO); }
  std::string GetVerDevice() override { return WideCall("GetVerDevice", FP.GetVerDevice); }
  std::string GetLineStatus() override { return WideCall("GetLineStatus", FP.GetLineStatus); }
  void GetDeviceDisConnect() override {
    Guarded("GetDeviceDisConnect", [&] {
      int32_t out32 = 0;
      FP.GetDeviceDisConnect(&out32);
    });
  }

 private:
  std::shared_ptr<platform::DynamicLibrary> FLibrary;
  DeviceEntryPoints FP;
};

template <typename Fn>
bool Resolve(platform::DynamicLibrary& library, const char* name, Fn& fn) {
  // The looked-up address is stored even when it is null, so a missing name leaves that member
  // null and the function returns false.
  fn = reinterpret_cast<Fn>(library.Resolve(name));
  return fn != nullptr;
}

}  // namespace

std::string BufferText(const char* buffer, size_t size) {
  // The view spans all `size` characters, NULs included; only blanks and control characters at the
  // two ends are removed after the conversion.
  return text::TrimControl(platform::SystemCodePageToUtf8(std::string_view(buffer, size)));
}

GetVerDllFn ResolveGetVerDll(platform::DynamicLibrary& library) {
  GetVerDllFn fn = nullptr;
  Resolve(library, "GetVerDll", fn);
  return fn;
}

bool ResolveOthers(platform::DynamicLibrary& library, DeviceEntryPoints& p) {
  // Every name is looked up, so a missing one never hides another.
  bool ok = true;
  ok &= Resolve(library, "GetNewAnswer", p.GetNewAnswer);
  ok &= Resolve(library, "GetAnswer", p.GetAnswer);
  ok &= Resolve(library, "GetCallerID", p.GetCallerID);
  ok &= Resolve(library, "GetHockOn", p.GetHockOn);
  ok &= Resolve(library, "GetHockOff", p.GetHockOff);
  ok &= Resolve(library, "GetDialNumber2", p.GetDialNumber2);
  ok &= Resolve(library, "GetRing", p.GetRing);
  ok &= Resolve(library, "GetLineDisconnect", p.GetLineDisconnect);
  ok &= Resolve(library, "GetMissedCall", p.GetMissedCall);
  ok &= Resolve(library, "GetDeviceConnect", p.GetDeviceConnect);
  ok &= Resolve(library, "GetFirmware_Ver", p.GetFirmware_Ver);
  ok &= Resolve(library, "Get_Line_NO", p.Get_Line_NO);
  ok &= Resolve(library, "GetVerDevice", p.GetVerDevice);
  ok &= Resolve(library, "GetLineStatus", p.GetLineStatus);
  ok &= Resolve(library, "GetDeviceDisConnect", p.GetDeviceDisConnect);
  return ok;
}

std::unique_ptr<DeviceLibrary> BindDeviceLibrary(std::shared_ptr<platform::DynamicLibrary> library,
                                                 const DeviceEntryPoints& points) {
  // The library handle moves into the BoundLibrary, which shares its ownership with any other
  // holders.
  return std::make_unique<BoundLibrary>(std::move(library), points);
}

std::string CallGetVerDll(GetVerDllFn get_ver_dll) {
  return WideCall("GetVerDll", get_ver_dll);
}

}  // namespace zarvo::service
