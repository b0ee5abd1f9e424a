# The compiler and linker flags Debian builds its packages with, from
# dpkg-buildflags, for the build the package is made from: optimisation and
# debug information, and the hardening (stack protector, fortified string and
# memory functions, format checks, read-only relocations bound at start-up).
# All of hardening unless the caller chose (DEB_BUILD_MAINT_OPTIONS). It runs
# in the source folder: its -ffile-prefix-map takes that folder out of the
# debug information.
find_program(DRESSUP_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
  set(dressup_maint_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
else()
  set(dressup_maint_options hardening=+all)
endif()

function(dressup_debian_flags out name)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${dressup_maint_options}"
            ${DRESSUP_DPKG_BUILDFLAGS} --get ${name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

dressup_debian_flags(dressup_cppflags CPPFLAGS)
dressup_debian_flags(dressup_cflags CFLAGS)
dressup_debian_flags(dressup_cxxflags CXXFLAGS)
dressup_debian_flags(dressup_ldflags LDFLAGS)
string(APPEND CMAKE_C_FLAGS " ${dressup_cflags} ${dressup_cppflags}")
string(APPEND CMAKE_CXX_FLAGS " ${dressup_cxxflags} ${dressup_cppflags}")
foreach(kind EXE SHARED MODULE)
  string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${dressup_ldflags}")
endforeach()
message(STATUS "Debian build flags (${dressup_maint_options}): ${dressup_cxxflags} ${dressup_cppflags} | ${dressup_ldflags}")
