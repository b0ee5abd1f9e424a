# The Java test hosts, and what game_tests needs to start a JVM of its own:
# the jars' paths, libjvm found at run time, and the launcher built first.
# HostChecks sits in the host's package to reach its helpers.
set(TEST_HOST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/java/org/twirltwinkle/game/HostChecks.java
  ${CMAKE_CURRENT_LIST_DIR}/java/org/twirltwinkle/test/EmptyHost.java
  ${CMAKE_CURRENT_LIST_DIR}/java/org/twirltwinkle/test/RecordingHost.java
  ${CMAKE_CURRENT_LIST_DIR}/java/org/twirltwinkle/test/ThrowingHost.java)
set(CMAKE_JAVA_COMPILE_FLAGS --release 17 -Xlint:all -Werror)
add_jar(dressup_test_hosts SOURCES ${TEST_HOST_SOURCES} INCLUDE_JARS dressup_host
  OUTPUT_DIR ${CMAKE_BINARY_DIR}/lib)
get_target_property(DRESSUP_TEST_JAR dressup_test_hosts JAR_FILE)

# Kept off the class path: found only through its own class loader.
add_jar(dressup_isolated_host
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/java/isolated/org/twirltwinkle/test/IsolatedHost.java
  INCLUDE_JARS dressup_test_hosts
  OUTPUT_DIR ${CMAKE_BINARY_DIR}/lib/isolated)
get_target_property(DRESSUP_ISOLATED_JAR dressup_isolated_host JAR_FILE)

# A Java agent that slows the launcher's VM down, for its early host calls.
add_jar(dressup_slow_start
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/java/agent/org/twirltwinkle/test/SlowStart.java
  MANIFEST ${CMAKE_CURRENT_LIST_DIR}/java/agent/MANIFEST.MF
  OUTPUT_DIR ${CMAKE_BINARY_DIR}/lib/agent)
get_target_property(DRESSUP_SLOW_START_JAR dressup_slow_start JAR_FILE)

get_target_property(DRESSUP_HOST_JAR_FILE dressup_host JAR_FILE)
get_filename_component(DRESSUP_JVM_DIR "${JAVA_JVM_LIBRARY}" DIRECTORY)
target_compile_definitions(game_tests PRIVATE
  DRESSUP_TEST_JAR="${DRESSUP_TEST_JAR}"
  DRESSUP_HOST_JAR="${DRESSUP_HOST_JAR_FILE}"
  DRESSUP_ISOLATED_JAR="${DRESSUP_ISOLATED_JAR}"
  DRESSUP_SLOW_START_JAR="${DRESSUP_SLOW_START_JAR}"
  DRESSUP_JAVA="${Java_JAVA_EXECUTABLE}")
target_link_options(game_tests PRIVATE "-Wl,-rpath,${DRESSUP_JVM_DIR}")
add_dependencies(game_tests dressup_test_hosts dressup_isolated_host dressup_slow_start dressup_host launcher)
