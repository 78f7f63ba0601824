# The payment console: StartDialog, trade runs, approval records, the split summary, sounds and the
# failure report. Sources in tests/pos/console_*.cc.
set(VELKA_CONSOLE_TESTS ${VELKA_ROOT}/tests/pos)
pkg_check_modules(VELKA_CONSOLE_X11 REQUIRED IMPORTED_TARGET x11)
set(VELKA_CONSOLE_HARNESS ${VELKA_ROOT}/tests/gui/gui_harness.cc
                          ${VELKA_ROOT}/tests/gui/gui_environment.cc)
# GTK and fontconfig keep caches for the life of the process; those are not leaks of ours.
set(VELKA_CONSOLE_TEST_ENV
    "LSAN_OPTIONS=suppressions=${VELKA_ROOT}/tests/gui/lsan.supp:print_suppressions=0")

velka_test(console_rules_test SOURCES ${VELKA_CONSOLE_TESTS}/console_rules_test.cc
           LIBS velka_pos_console)
velka_test(console_records_test SOURCES ${VELKA_CONSOLE_TESTS}/console_records_test.cc
           ${VELKA_CONSOLE_TESTS}/console_disk.cc LIBS velka_pos_console)
velka_test(console_trade_test SOURCES ${VELKA_CONSOLE_TESTS}/console_trade_test.cc
           LIBS velka_pos_console)
velka_test(console_sounds_test SOURCES ${VELKA_CONSOLE_TESTS}/console_sounds_test.cc
           LIBS velka_pos_console velka_sim_testing)

# Agents at the versions the failure report tells apart (the simulated agent built again with
# another version record).
foreach(version 2.1.9.9 2.3.0.0)
  string(REPLACE "." "_" tag ${version})
  string(REPLACE "." ";" parts ${version})
  add_executable(console_sim_agent_${tag} ${VELKA_ROOT}/sim/agent/main.cc)
  target_link_libraries(console_sim_agent_${tag} PRIVATE velka_sim_agent_core)
  velka_version_record(console_sim_agent_${tag} ${parts})
endforeach()

# Another program of the same user that sends WM_COPYDATA to the console's windows (it shares the
# test's runtime folder through the environment, so it links no folder of its own).
add_executable(console_forger ${VELKA_CONSOLE_TESTS}/console_forger.cc)
target_link_libraries(console_forger PRIVATE velka_platform)

# The console in this process against the real library, the simulated agent (started by the test,
# or by the library) and the simulated servers, on a private Xvfb, driven with real clicks.
set(VELKA_CONSOLE_GUI_SOURCES ${VELKA_CONSOLE_TESTS}/console_fixture.cc
                              ${VELKA_CONSOLE_TESTS}/console_disk.cc ${VELKA_CONSOLE_HARNESS})
foreach(t payment split cancel auto close report)
  velka_test(console_${t}_test
             SOURCES ${VELKA_CONSOLE_TESTS}/console_${t}_test.cc ${VELKA_CONSOLE_GUI_SOURCES}
             LIBS velka_pos_console velka_test_shop PkgConfig::VELKA_CONSOLE_X11 PkgConfig::JSONCPP
             LABELS gui)
  target_compile_definitions(console_${t}_test PRIVATE
    VELKA_AGENT_2_1_9_9="$<TARGET_FILE:console_sim_agent_2_1_9_9>"
    VELKA_AGENT_2_3_0_0="$<TARGET_FILE:console_sim_agent_2_3_0_0>"
    VELKA_CONSOLE_FORGER="$<TARGET_FILE:console_forger>")
  add_dependencies(console_${t}_test VelkaNfc console_sim_agent_2_1_9_9 console_sim_agent_2_3_0_0
                   console_forger)
  set_tests_properties(console_${t}_test PROPERTIES ENVIRONMENT "${VELKA_CONSOLE_TEST_ENV}")
endforeach()

# Benchmark (not a test): keypad confirm -> the agent has the VelkaRun, and screenshots of the
# console's windows into <build>/screenshots.
foreach(tool confirm_bench screens)
  add_executable(console_${tool} ${VELKA_CONSOLE_TESTS}/console_${tool}.cc
                 ${VELKA_CONSOLE_TESTS}/console_fixture.cc ${VELKA_CONSOLE_TESTS}/console_disk.cc
                 ${VELKA_ROOT}/tests/gui/gui_harness.cc)
  target_link_libraries(console_${tool} PRIVATE velka_pos_console velka_test_shop
                        PkgConfig::VELKA_CONSOLE_X11 PkgConfig::JSONCPP GTest::gtest)
  target_compile_definitions(console_${tool} PRIVATE VELKA_OUT_DIR="${VELKA_OUT}"
                             VELKA_BUILD_DIR="${CMAKE_BINARY_DIR}"
                             VELKA_AGENT_2_1_9_9="$<TARGET_FILE:console_sim_agent_2_1_9_9>"
                             VELKA_AGENT_2_3_0_0="$<TARGET_FILE:console_sim_agent_2_3_0_0>")
  add_dependencies(console_${tool} VelkaNfc)
endforeach()

# The console in the running program, through the program harness of tests/pos_shell.cmake (read
# after this file, so the test is added once every area is in).
function(velka_console_program_test)
  if(NOT TARGET velka_test_pos_program)
    return()
  endif()
  velka_test(console_program_test SOURCES ${VELKA_CONSOLE_TESTS}/console_program_test.cc
             LIBS velka_test_pos_program velka_common LABELS gui)
  target_compile_definitions(console_program_test PRIVATE
    VELKA_AGENT_2_1_9_9="$<TARGET_FILE:console_sim_agent_2_1_9_9>"
    VELKA_AGENT_2_3_0_0="$<TARGET_FILE:console_sim_agent_2_3_0_0>")
  add_dependencies(console_program_test console_sim_agent_2_1_9_9 console_sim_agent_2_3_0_0)
  set_tests_properties(console_program_test PROPERTIES ENVIRONMENT "${VELKA_CONSOLE_TEST_ENV}")
endfunction()
cmake_language(DEFER CALL velka_console_program_test)
