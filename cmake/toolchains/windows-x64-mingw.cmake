# Cross-builds the 64-bit Windows VST3 (and the Windows test programs) on Debian with
# MinGW-w64 (package g++-mingw-w64-x86-64-posix). Used by tools/build-windows.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Win64 does not promise GCC the 32-byte stack alignment that spilled 256-bit registers (the
# AVX2 loops) would need: the assembler turns aligned vector moves into unaligned ones.
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# Libraries and headers come from MinGW's root and from the codec libraries built for it
# (TRUKO_WINDOWS_DEPS, a prefix inside the build folder). Packages are looked up on the build
# machine as well, so that find_package(JUCE) finds Debian's JUCE and its Linux juceaide.
set(TRUKO_WINDOWS_DEPS "" CACHE PATH "Prefix holding libpng, libjpeg and FLAC built for Windows")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TRUKO_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Debian's JUCE (its CMake files and the Linux juceaide) lies in the build machine's multiarch
# folder, which a Windows target does not search by itself.
if(NOT JUCE_DIR)
    file(GLOB TRUKO_JUCE_CONFIG_DIRS /usr/lib/*-linux-gnu/cmake/JUCE-*)
    if(TRUKO_JUCE_CONFIG_DIRS)
        list(GET TRUKO_JUCE_CONFIG_DIRS 0 JUCE_DIR)
        set(JUCE_DIR "${JUCE_DIR}" CACHE PATH "Debian's JUCE CMake package")
    endif()
endif()

# pkg-config sees only the Windows codec libraries.
if(TRUKO_WINDOWS_DEPS)
    set(ENV{PKG_CONFIG_LIBDIR} "${TRUKO_WINDOWS_DEPS}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# Self-contained binaries: the C and C++ runtimes and winpthread are linked in, so a Windows
# machine needs nothing but its own system DLLs. (JUCE's VST3 target is a MODULE library.)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine.
find_program(TRUKO_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
