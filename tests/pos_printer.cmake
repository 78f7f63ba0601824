# Receipts on the serial printer: the line kinds, the builder, the port-setting texts and the
# simulated printer's decoder and picture without a device; the port, the console's receipt step,
# the kept receipt and its reprint against a pseudo-terminal printer; real console runs whose
# receipts (and the reprint after a jammed printer) are compared with golden files
# (tests/pos/golden). Sources in tests/pos/printer_*.cc.
set(VELKA_PRINTER_TESTS ${VELKA_ROOT}/tests/pos)
pkg_check_modules(VELKA_PRINTER_X11 REQUIRED IMPORTED_TARGET x11)
# GTK and fontconfig keep caches for the life of the process; those are not leaks of ours.
set(VELKA_PRINTER_TEST_ENV
    "LSAN_OPTIONS=suppressions=${VELKA_ROOT}/tests/gui/lsan.supp:print_suppressions=0")

velka_test(printer_lines_test SOURCES ${VELKA_PRINTER_TESTS}/printer_lines_test.cc
           LIBS velka_pos_printer velka_sim_printer_render)
# Its picture test draws with Pango, whose font caches live as long as the process.
set_tests_properties(printer_lines_test PROPERTIES ENVIRONMENT "${VELKA_PRINTER_TEST_ENV}")
velka_test(printer_port_test SOURCES ${VELKA_PRINTER_TESTS}/printer_port_test.cc
           LIBS velka_pos_console velka_sim_printer)

# The console in this process against the real library and the simulated agent, on a private
# Xvfb, with the printer on a pseudo-terminal.
set(VELKA_PRINTER_RUN_SOURCES ${VELKA_PRINTER_TESTS}/printer_runs.cc
                              ${VELKA_PRINTER_TESTS}/console_fixture.cc
                              ${VELKA_ROOT}/tests/gui/gui_harness.cc)
velka_test(printer_console_test
           SOURCES ${VELKA_PRINTER_TESTS}/printer_console_test.cc ${VELKA_PRINTER_RUN_SOURCES}
                   ${VELKA_ROOT}/tests/gui/gui_environment.cc
           LIBS velka_pos_console velka_test_shop velka_sim_printer PkgConfig::VELKA_PRINTER_X11
                PkgConfig::JSONCPP
           LABELS gui)
target_compile_definitions(printer_console_test PRIVATE
                           VELKA_GOLDEN_DIR="${VELKA_PRINTER_TESTS}/golden")
add_dependencies(printer_console_test VelkaNfc)
set_tests_properties(printer_console_test PROPERTIES ENVIRONMENT "${VELKA_PRINTER_TEST_ENV}")

# Not a test: the three receipt pictures of `make screenshots` (scripts/pos_screenshots.sh).
add_executable(printer_screens ${VELKA_PRINTER_TESTS}/printer_screens.cc
                               ${VELKA_PRINTER_RUN_SOURCES})
target_link_libraries(printer_screens PRIVATE velka_pos_console velka_test_shop
                      velka_sim_printer_render PkgConfig::VELKA_PRINTER_X11 PkgConfig::JSONCPP
                      GTest::gtest)
target_include_directories(printer_screens PRIVATE ${VELKA_ROOT})
target_compile_definitions(printer_screens PRIVATE VELKA_OUT_DIR="${VELKA_OUT}"
                           VELKA_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(printer_screens VelkaNfc)
