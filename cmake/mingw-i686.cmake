# Cross build for 32-bit Windows with Debian's mingw-w64 GCC (posix
# threads), the platform the plug-in's hosts of old load it on:
#   cmake -S . -B build/win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(qv_mingw_triplet i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/QvMingwToolchain.cmake)
# SSE2 as on x86_64: the engine's denormal control sets the SSE control
# word, and the float math rounds as the 64-bit build's does. Hosts built
# by other compilers call in with stacks aligned to 4 bytes only, which
# SSE's spills need at 16.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
