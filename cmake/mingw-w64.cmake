# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, which
# std::thread needs). IRV_MINGW_PREFIX names the folder of libraries built for Windows
# (scripts/mingw-deps.sh), IRV_MINGW_QT the folder of Qt built for Windows (scripts/build-windows.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(DEFINED ENV{IRV_MINGW_PREFIX})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{IRV_MINGW_PREFIX})
endif()
if(DEFINED ENV{IRV_MINGW_QT})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{IRV_MINGW_QT})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs that run without the compiler's DLLs beside them (wine, a plain copy to a share).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")  # GCC 12 false positives in libstdc++ string code at -O2
