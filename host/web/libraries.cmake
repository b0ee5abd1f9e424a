# The static WebAssembly libraries from tools/web/deps.sh, under the target
# names the desktop build gets from pkg-config, so engine/ and game/ link the
# same way on both.
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
find_package(pugixml CONFIG REQUIRED)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

foreach(pair "SDL2;SDL2::SDL2-static" "SDL2_IMAGE;SDL2_image::SDL2_image-static"
             "SDL2_MIXER;SDL2_mixer::SDL2_mixer-static" "PUGIXML;pugixml::pugixml")
  list(GET pair 0 name)
  list(GET pair 1 target)
  add_library(PkgConfig::${name} INTERFACE IMPORTED)
  target_link_libraries(PkgConfig::${name} INTERFACE ${target})
endforeach()

# libmpg123 (under SDL2_mixer) also decodes sound effects with a bound, as on the desktop.
find_library(WEB_MPG123_LIBRARY mpg123 REQUIRED)
find_path(WEB_MPG123_INCLUDE_DIR mpg123.h REQUIRED)
add_library(PkgConfig::MPG123 INTERFACE IMPORTED)
target_link_libraries(PkgConfig::MPG123 INTERFACE ${WEB_MPG123_LIBRARY})
target_include_directories(PkgConfig::MPG123 INTERFACE ${WEB_MPG123_INCLUDE_DIR})

# The engine and the game optimised as one at the link (link.rsp has -flto):
# code no caller reaches goes, and small pieces are inlined across files.
add_compile_options(-flto)

# A program's script renamed short after its link (tools/web/minify.js, with
# Debian's terser): the game's and the floors' alike.
execute_process(COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs node -e "require('terser')"
                RESULT_VARIABLE WEB_TERSER_MISSING OUTPUT_QUIET ERROR_QUIET)
if(WEB_TERSER_MISSING)
  message(FATAL_ERROR "the browser build needs terser (Debian's node-terser): tools/bootstrap.sh web installs it")
endif()
function(dressup_web_minify target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs node ${CMAKE_SOURCE_DIR}/tools/web/minify.js
            $<TARGET_FILE:${target}>
    VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/tools/web/minify.js)
endfunction()
