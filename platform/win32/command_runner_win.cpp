// command_runner_win.cpp - running a system command and reading its standard output.
//
// The arguments are quoted by the rules the C runtime uses to split a
// command line again, so each one reaches the program whole.
#include <windows.h>

#include <string>

#include "platform/command_runner.h"
#include "platform/win32/win32_text.h"

namespace zarvo::platform {
namespace {

// One argument in the form CommandLineToArgvW and the C runtime read back.
std::wstring Quote(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"')
      out.append(backslashes * 2 + 1, L'\\');
    else
      out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

class WindowsCommandRunner : public CommandRunner {
 public:
  CommandResult Run(const std::vector<std::string>& argv) override {
    CommandResult result;
    if (argv.empty()) return result;
    std::wstring command_line;
    for (const std::string& arg : argv) {
      if (!command_line.empty()) command_line += L' ';
      command_line += Quote(win32::Wide(arg));
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, &inherit, 0)) return result;
    win32::UniqueHandle reader(read_end);
    win32::UniqueHandle writer(write_end);
    ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = write_end;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                          nullptr, nullptr, &startup, &process))
      return result;
    win32::UniqueHandle process_handle(process.hProcess);
    win32::UniqueHandle thread_handle(process.hThread);
    writer.Reset();  // the child holds the only write end now

    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(reader.get(), buffer, sizeof buffer, &n, nullptr) && n > 0)
      result.output.append(buffer, n);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (::GetExitCodeProcess(process.hProcess, &code)) result.exit_code = static_cast<int>(code);
    return result;
  }
};

}  // namespace

std::shared_ptr<CommandRunner> SystemCommandRunner() {
  static const std::shared_ptr<CommandRunner> runner = std::make_shared<WindowsCommandRunner>();
  return runner;
}

}  // namespace zarvo::platform
