# The integration kit: the Debian package unpacked into a temporary root (never installed here),
# the examples shipped in it run against the simulated agent, and the host guide's code against
# the examples it quotes. The package is made from what the build made: run after a full build.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# A sanitizer build is never packaged, and its libraries load only into programs built with the
# same sanitizer (the examples here are built and run as a POS maker's would be).
if(TARGET VelkaMsg AND TARGET VelkaNfc AND TARGET velka_sim_agent AND NOT VELKA_SANITIZE)
  foreach(mode c python)
    add_test(NAME kit_package_${mode}
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/kit/package_check.sh ${CMAKE_BINARY_DIR}
                     ${PROJECT_VERSION} ${Python3_EXECUTABLE} ${mode})
    set_tests_properties(kit_package_${mode} PROPERTIES TIMEOUT 300 LABELS "kit;integration")
  endforeach()
endif()
add_test(NAME kit_host_guide
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/kit/guide_check.py
                 ${VELKA_ROOT}/docs/host-guide.md ${VELKA_ROOT}/examples)
set_tests_properties(kit_host_guide PROPERTIES TIMEOUT 60 LABELS kit)
