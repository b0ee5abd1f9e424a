# Cross-compiles the game to WebAssembly with Debian's emscripten, against the
# static libraries tools/web/deps.sh builds (DRESSUP_WEB_DEPS, its prefix).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DRESSUP_WEB_DEPS)
if(NOT DRESSUP_WEB_DEPS OR NOT EXISTS "${DRESSUP_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "DRESSUP_WEB_DEPS must name the prefix tools/web/deps.sh printed")
endif()

# Our prefix goes first: emscripten's sysroot maps SDL2 to its downloading port.
list(PREPEND CMAKE_FIND_ROOT_PATH "${DRESSUP_WEB_DEPS}")
list(PREPEND CMAKE_PREFIX_PATH "${DRESSUP_WEB_DEPS}")
set(ENV{PKG_CONFIG_LIBDIR} "${DRESSUP_WEB_DEPS}/lib/pkgconfig")

# Linking at -O1 and above runs emscripten's JavaScript tools, which need the
# Node.js modules Debian keeps in its own folder.
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# The smallest code: the whole program has to come down to a phone.
set(CMAKE_C_FLAGS_MINSIZEREL "-Oz -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz -DNDEBUG" CACHE STRING "" FORCE)
