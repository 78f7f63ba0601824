# The console program's shell: start-up, the daily run, the record clean-up, the icon, the
# interrupted-trade report, its history and network cancel, and the amount cap of the running
# console. Sources in tests/pos/shell_*.cc; the program-level harness in
# tests/pos/pos_program.{h,cc} (velka_test_pos_program) is for every test of the running program.
set(VELKA_SHELL_TESTS ${VELKA_ROOT}/tests/pos)
pkg_check_modules(VELKA_SHELL_X11 REQUIRED IMPORTED_TARGET x11)

# VelkaPos.exe in a shop folder of its own with the simulated agent and servers, on an Xvfb
# display, driven with xdotool.
add_library(velka_test_pos_program STATIC ${VELKA_SHELL_TESTS}/pos_program.cc)
target_include_directories(velka_test_pos_program PUBLIC ${VELKA_ROOT})
target_compile_definitions(velka_test_pos_program PRIVATE VELKA_OUT_DIR="${VELKA_OUT}")
target_link_libraries(velka_test_pos_program PUBLIC velka_sim_testing velka_common velka_platform
                                                    PkgConfig::JSONCPP)
add_dependencies(velka_test_pos_program VelkaPos VelkaNfc)

# The pieces without a window: daily-run check, record clean-up, the interrupted-trade report.
velka_test(shell_records_test SOURCES ${VELKA_SHELL_TESTS}/shell_records_test.cc
           LIBS velka_pos_shell velka_sim_testing PkgConfig::JSONCPP)

# The running program (each test program starts its own Xvfb through the harness). VelkaPos.exe
# inherits the environment: GTK and fontconfig keep caches for the life of the process, which are
# not leaks of ours.
set(VELKA_SHELL_TEST_ENV
    "LSAN_OPTIONS=suppressions=${VELKA_ROOT}/tests/gui/lsan.supp:print_suppressions=0")
foreach(t startup icon interrupted amount_cap)
  velka_test(shell_${t}_test SOURCES ${VELKA_SHELL_TESTS}/shell_${t}_test.cc
             LIBS velka_test_pos_program PkgConfig::VELKA_SHELL_X11 LABELS gui)
  set_tests_properties(shell_${t}_test PROPERTIES ENVIRONMENT "${VELKA_SHELL_TEST_ENV}")
endforeach()

# make pos without a display, in a folder of its own: the scripted payment, the sales summary from
# the simulated sales service and the cancel of the payment by its 8-digit number; the script
# fails when any of them does not happen.
add_test(NAME pos_script_test
         COMMAND bash -c "dir=$(mktemp -d) && trap 'rm -rf \"$dir\"' EXIT && env -u DISPLAY -u WAYLAND_DISPLAY POS_SHOP=\"$dir/shop\" POS_SHOTS=\"$dir/shots\" bash ${VELKA_ROOT}/scripts/pos.sh ${CMAKE_BINARY_DIR}")
set_tests_properties(pos_script_test PROPERTIES LABELS gui TIMEOUT 300)

# Benchmark (not a test): idle wake-ups of VelkaPos.exe with the icon shown, icon click -> the
# console drawn.
add_executable(pos_bench ${VELKA_SHELL_TESTS}/shell_pos_bench.cc)
target_link_libraries(pos_bench PRIVATE velka_test_pos_program)
target_compile_definitions(pos_bench PRIVATE VELKA_OUT_DIR="${VELKA_OUT}")

# Screenshots of the running program's windows (not a test; scripts/pos_screenshots.sh runs it).
add_executable(pos_screens ${VELKA_SHELL_TESTS}/shell_screens.cc)
target_link_libraries(pos_screens PRIVATE velka_test_pos_program)
target_compile_definitions(pos_screens PRIVATE VELKA_BUILD_DIR="${CMAKE_BINARY_DIR}")
