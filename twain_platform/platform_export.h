// Symbols of the shared platform layer that the program, the data source
// manager and the tests all resolve to one copy of.
#pragma once

#if defined(TWAIN_PLATFORM_BUILD)
#define TWAIN_PLATFORM_API __attribute__((visibility("default")))
#else
#define TWAIN_PLATFORM_API
#endif
