// device_library_test.cpp - the binding of the device library's entry
// points: names, buffers of spaces, 16-bit line numbers, UTF-16 outputs
// released by the caller, and failures of a call.
#include "service/device/device_library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

namespace zarvo::service {
namespace {

// What the test library's entry points see and answer.
struct Script {
  // Shared by the C entry points, which take no context argument; `SetUp` resets it before each
  // test.
  std::string caller_buffer_seen;
  // Measured with `strlen` before anything is written, so this is the length of the space-filled
  // buffer the binding passed in (300 in the test below).
  size_t caller_buffer_length = 0;
  size_t dial_buffer_length = 0;
  int16_t line = 0;
  uint16_t new_answer = 0;
  // The text `TestWide` hands out for every string query; `wide_null` makes it hand out a null
  // pointer instead.
  const char16_t* wide = u"";
  bool wide_null = false;
  bool throw_in_ring = false;
};
Script script;

// Returns a `malloc` copy that includes the terminating zero. Ownership passes to whoever receives
// it through the out parameter.
char16_t* MallocWide(const char16_t* text) {
  const size_t n = std::char_traits<char16_t>::length(text);
  auto* copy = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
  std::memcpy(copy, text, (n + 1) * sizeof(char16_t));
  return copy;
}

extern "C" {
// Bound to `GetVerDll`, `GetFirmware_Ver`, `Get_Line_NO`, `GetVerDevice` and `GetLineStatus`, so
// all five answer with `script.wide`.
int32_t ZARVO_STDCALL TestWide(char16_t** out) {
  *out = script.wide_null ? nullptr : MallocWide(script.wide);
  return 0;
}
// Returns 16 bits; the width test expects the binding to keep only the low 8.
uint16_t ZARVO_STDCALL TestNewAnswer(char*) {
  return script.new_answer;
}
int32_t ZARVO_STDCALL TestLine(int32_t*, int16_t* line) {
  *line = script.line;
  return 0;
}
// The three-output form shared by `GetHockOn`, `GetRing` and `GetMissedCall`. It throws a C++
// exception when asked, so the binding's error translation can be tested.
int32_t ZARVO_STDCALL TestLine16(int32_t*, int16_t* line, int16_t*) {
  if (script.throw_in_ring) throw std::runtime_error("device gone");
  *line = script.line;
  return 0;
}
// Overwrites the first 7 bytes with two spaces, "0912" and a tab, leaving the rest as spaces; the
// binding must trim this down to "0912".
int32_t ZARVO_STDCALL TestCallerID(int32_t*, int16_t* line, char* buffer) {
  script.caller_buffer_length = std::strlen(buffer);
  *line = script.line;
  std::memcpy(buffer, "  0912\t", 7);
  return 0;
}
int32_t ZARVO_STDCALL TestDial(int32_t*, int16_t* line, char* buffer) {
  script.dial_buffer_length = std::strlen(buffer);
  *line = script.line;
  // Only the first 4 bytes change, so the binding has to stop reading at the NUL rather than at
  // the end of the buffer.
  std::strcpy(buffer, "123");  // leaves NUL and spaces behind the text
  return 0;
}
int32_t ZARVO_STDCALL TestConnect(int32_t*, int16_t*, int16_t* count) {
  *count = 4;
  return 0;
}
int32_t ZARVO_STDCALL TestDisConnect(int32_t*) {
  return 0;
}
}

// Maps export names to the test functions. `Resolve` returns null for a name that is absent, which
// is how a missing entry point is simulated.
class TestLibrary : public platform::DynamicLibrary {
 public:
  std::map<std::string, void*> symbols = {
      {"GetVerDll", reinterpret_cast<void*>(&TestWide)},
      {"GetNewAnswer", reinterpret_cast<void*>(&TestNewAnswer)},
      {"GetAnswer", reinterpret_cast<void*>(&TestLine)},
      {"GetCallerID", reinterpret_cast<void*>(&TestCallerID)},
      {"GetHockOn", reinterpret_cast<void*>(&TestLine16)},
      {"GetHockOff", reinterpret_cast<void*>(&TestLine)},
      {"GetDialNumber2", reinterpret_cast<void*>(&TestDial)},
      {"GetRing", reinterpret_cast<void*>(&TestLine16)},
      {"GetLineDisconnect", reinterpret_cast<void*>(&TestLine)},
      {"GetMissedCall", reinterpret_cast<void*>(&TestLine16)},
      {"GetDeviceConnect", reinterpret_cast<void*>(&TestConnect)},
      {"GetFirmware_Ver", reinterpret_cast<void*>(&TestWide)},
      {"Get_Line_NO", reinterpret_cast<void*>(&TestWide)},
      {"GetVerDevice", reinterpret_cast<void*>(&TestWide)},
      {"GetLineStatus", reinterpret_cast<void*>(&TestWide)},
      {"GetDeviceDisConnect", reinterpret_cast<void*>(&TestDisConnect)},
  };
  void* Resolve(const char* name) override {
    auto it = symbols.find(name);
    return it == symbols.end() ? nullptr : it->second;
  }
};

class Binding : public ::testing::Test {
 protected:
  void SetUp() override {
    script = Script{};
    FLibrary = std::make_shared<TestLibrary>();
  }
  // Resolves `GetVerDll` on its own, expects every other entry point to resolve, then binds with
  // the shared library.
  std::unique_ptr<DeviceLibrary> Bind() {
    DeviceEntryPoints points;
    points.GetVerDll = ResolveGetVerDll(*FLibrary);
    EXPECT_TRUE(ResolveOthers(*FLibrary, points));
    return BindDeviceLibrary(FLibrary, points);
  }
  std::shared_ptr<TestLibrary> FLibrary;
};

// Removes one symbol at a time from a fresh library; each removal must make `ResolveOthers` fail.
// `GetVerDll` is checked through `ResolveGetVerDll` instead.
TEST_F(Binding, EveryEntryPointIsNeeded) {
  for (const auto& [name, address] : TestLibrary().symbols) {
    if (name == "GetVerDll") continue;
    SCOPED_TRACE(name);
    TestLibrary partial;
    partial.symbols.erase(name);
    DeviceEntryPoints points;
    EXPECT_FALSE(ResolveOthers(partial, points));
  }
  TestLibrary without_version;
  without_version.symbols.erase("GetVerDll");
  EXPECT_EQ(ResolveGetVerDll(without_version), nullptr);
}

TEST_F(Binding, BuffersAreSpacesAndTheirTextIsTrimmed) {
  auto device = Bind();
  script.line = 7;
  const LineFetch caller = device->GetCallerID();
  EXPECT_EQ(script.caller_buffer_length, 300u);
  EXPECT_EQ(caller.line, 7);
  EXPECT_EQ(caller.text, "0912");
  const LineFetch dial = device->GetDialNumber2();
  EXPECT_EQ(script.dial_buffer_length, 100u);
  EXPECT_EQ(dial.text, "123");
  // Trimming drops the leading \x01 and space and the trailing space, but keeps \x7F, giving "abc
  // \x7F" from these 8 bytes.
  EXPECT_EQ(BufferText("\x01 abc \x7F\x20", 8), "abc \x7F");
}

TEST_F(Binding, WideOutputsAreTakenOverAndReleased) {
  auto device = Bind();
  // A 2-byte and a 4-byte UTF-8 sequence are expected: é from one UTF-16 unit, and the final
  // character from a surrogate pair.
  script.wide = u"Not Found \u00E9\U0001F4DE";
  EXPECT_EQ(device->GetLineStatus(), "Not Found \xC3\xA9\xF0\x9F\x93\x9E");
  script.wide = u"-1";
  EXPECT_EQ(device->Get_Line_NO(), "-1");
  script.wide_null = true;  // a null wide string is an empty one
  EXPECT_EQ(device->GetVerDevice(), "");
  EXPECT_EQ(CallGetVerDll(ResolveGetVerDll(*FLibrary)), "");
}

TEST_F(Binding, ResultAndLineNumbersKeepTheirWidth) {
  auto device = Bind();
  // 0x0109 is reduced to its low byte 0x09, which is 9.
  script.new_answer = 0x0109;  // only the low 8 bits are the code
  EXPECT_EQ(device->GetNewAnswer(), 9);
  // -2 comes back unchanged, so the line number is kept as a signed 16-bit value.
  script.line = -2;
  EXPECT_EQ(device->GetAnswer().line, -2);
  int16_t count = 0;
  device->GetDeviceConnect(count);
  EXPECT_EQ(count, 4);
  EXPECT_NO_THROW(device->GetDeviceDisConnect());
}

TEST_F(Binding, FailureInsideACallIsADeviceCallError) {
  auto device = Bind();
  script.throw_in_ring = true;
  // The `std::runtime_error` thrown inside `TestLine16` reaches the test as `DeviceCallError`.
  EXPECT_THROW(device->GetRing(), DeviceCallError);
}

}  // namespace
}  // namespace zarvo::service
