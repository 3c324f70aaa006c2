// calling_convention.h - how the device library's entry points are called
// and exported.
//
// The device library is a 32-bit Windows DLL whose entry points use the
// standard call convention; everywhere else (64-bit Windows, Linux) there is
// only one convention and the macro is empty. The export macro makes an
// entry point visible from the library, whatever the default visibility.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define ZARVO_STDCALL __stdcall
#else
#define ZARVO_STDCALL
#endif

#if defined(_WIN32)
// The library's .def file names the exports, undecorated; dllexport would
// add the decorated names ("GetAnswer@8") beside them.
#define ZARVO_DEVICE_EXPORT
#else
#define ZARVO_DEVICE_EXPORT __attribute__((visibility("default")))
#endif
