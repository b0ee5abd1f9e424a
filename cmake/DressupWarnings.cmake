# The warnings every target of ours builds with, after SFML's set: the usual
# -Wall -Wextra -Wpedantic, plus shadowing, old-style and narrowing casts,
# missing overrides and virtual destructors, format strings, and GCC's
# duplicated-branch and logical-operator checks.
#
# Left out: -Wsign-conversion and -Wdouble-promotion (the engine's clocks add
# float frame steps to double totals on purpose, and index arithmetic is
# signed throughout), -Wformat-nonliteral (numbered picture names are
# printf patterns kept in tables), -Wuseless-cast (a cast useless with one platform's
# typedefs is needed with another's) and -Wnull-dereference (false alarms
# from the standard library inlined at -O2).
#
# -DDRESSUP_WERROR=ON makes each one an error.
function(dressup_set_warnings target)
  set(warnings
    -Wall
    -Wextra
    -Wpedantic
    -Wshadow
    -Wnon-virtual-dtor
    -Wold-style-cast
    -Wcast-align
    -Wunused
    -Woverloaded-virtual
    -Wconversion
    -Wno-sign-conversion # clang's -Wconversion includes it
    -Wformat=2
    -Wno-format-nonliteral
    -Wimplicit-fallthrough
    -Wsuggest-override
    -Wno-missing-field-initializers) # designated initializers leave the rest at their defaults
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND warnings
      -Wmisleading-indentation
      -Wduplicated-cond
      -Wduplicated-branches
      -Wlogical-op)
  endif()
  if(DRESSUP_WERROR)
    list(APPEND warnings -Werror)
  endif()
  target_compile_options(${target} PRIVATE ${warnings})
endfunction()
