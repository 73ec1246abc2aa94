# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (POSIX threads, so std::thread works)
# against the dependencies built by tools/windows/build_deps.sh; ctest runs the programs under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GLIMMERFEN_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GLIMMERFEN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GLIMMERFEN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${GLIMMERFEN_MINGW}-windres)

if(DEFINED ENV{GLIMMERFEN_WINDOWS_DEPS})
    set(GLIMMERFEN_WINDOWS_DEPS "$ENV{GLIMMERFEN_WINDOWS_DEPS}")
else()
    set(GLIMMERFEN_WINDOWS_DEPS "$ENV{HOME}/.cache/glimmerfen/windows-deps")
endif()
set(GLIMMERFEN_WINDOWS_PREFIX "${GLIMMERFEN_WINDOWS_DEPS}/prefix")

set(CMAKE_FIND_ROOT_PATH "${GLIMMERFEN_WINDOWS_PREFIX}" /usr/${GLIMMERFEN_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see the Windows libraries only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${GLIMMERFEN_WINDOWS_PREFIX}/lib/pkgconfig:${GLIMMERFEN_WINDOWS_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# wxWidgets is found through the wx-config its cross build installed.
set(wxWidgets_CONFIG_EXECUTABLE "${GLIMMERFEN_WINDOWS_PREFIX}/bin/wx-config" CACHE FILEPATH "")

# Tests and gtest discovery run the .exe files under Wine, with the DLLs on its search path.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine_run.sh")
