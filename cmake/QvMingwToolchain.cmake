# What the two mingw-w64 toolchain files share; they set qv_mingw_triplet.
set(CMAKE_C_COMPILER ${qv_mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${qv_mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${qv_mingw_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${qv_mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The libraries and programs carry the compiler's run-time libraries
# (libgcc, libstdc++, winpthread) inside, so they need only the system's
# DLLs wherever they are copied.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
