// paths.h - the machine's fixed places.
//
// On Windows these are the real folders ("c:\CallerIDLog.txt", the Windows
// and system folders). On Linux every place lives under one root directory,
// ZARVO_ROOT (default "/"), so tests and demos run unprivileged in a folder
// of their own.
#pragma once

#include <string>

namespace zarvo::platform {

std::string ZarvoRoot();               // "/" unless ZARVO_ROOT says otherwise
std::string StateFolder();             // <root>/var/lib/zarvo-callerid
std::string RegistryFile();            // <state>/registry.sqlite
std::string MachineKeyFile();          // <state>/machine.key
std::string DiagnosticLogFile();       // <root>/var/log/CallerIDLog.txt
std::string WindowsFolder();           // <root>/opt/zarvo-callerid/bin
std::string SystemFolder();            // <root>/opt/zarvo-callerid/lib
std::string ServiceProgramFileName();  // ZarvoCallerIDService
std::string DeviceLibraryFileName();   // libDllZarvoCaller.so

// Joins a folder and a file name with the platform's separator.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace zarvo::platform
