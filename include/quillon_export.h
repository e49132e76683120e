/* quillon_export.h — marks what the shared library exports. The library is built with hidden
 * visibility: only declarations marked QUILLON_API are seen by its users. C99; usable from C++. */
#ifndef QUILLON_EXPORT_H
#define QUILLON_EXPORT_H

#if defined(_WIN32)
/* Defined while the library itself is compiled. Users need no import marks: the MinGW linker
 * imports functions and data from quillon.dll through its import library by itself. */
#if defined(QUILLON_BUILDING_LIBRARY)
#define QUILLON_API __declspec(dllexport)
#else
#define QUILLON_API
#endif
#elif defined(__GNUC__)
#define QUILLON_API __attribute__((visibility("default")))
#else
#define QUILLON_API
#endif

#endif
