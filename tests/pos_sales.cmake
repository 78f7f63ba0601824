# The console's sales summary: the shared JSON model's reads and column walk, the service's answer
# checked as outside input, and the real window on a private Xvfb against the simulated sales
# servers, driven by real clicks. Sources in tests/pos/sales_*.cc.
set(VELKA_SALES_TESTS ${VELKA_ROOT}/tests/pos)
pkg_check_modules(VELKA_SALES_X11 REQUIRED IMPORTED_TARGET x11)
# GTK and fontconfig keep caches for the life of the process; those are not leaks of ours.
set(VELKA_SALES_TEST_ENV
    "LSAN_OPTIONS=suppressions=${VELKA_ROOT}/tests/gui/lsan.supp:print_suppressions=0")

velka_test(sales_model_test SOURCES ${VELKA_SALES_TESTS}/sales_model_test.cc LIBS velka_common)
velka_test(sales_answer_test SOURCES ${VELKA_SALES_TESTS}/sales_answer_test.cc LIBS velka_pos_sales)

set(VELKA_SALES_GUI_SOURCES ${VELKA_SALES_TESTS}/sales_fixture.cc
                            ${VELKA_ROOT}/tests/gui/gui_harness.cc)
velka_test(sales_dialog_test
           SOURCES ${VELKA_SALES_TESTS}/sales_dialog_test.cc ${VELKA_SALES_GUI_SOURCES}
                   ${VELKA_SALES_TESTS}/dialogs_fixture.cc
                   ${VELKA_ROOT}/tests/gui/gui_environment.cc
           LIBS velka_pos_sales velka_sim_testing PkgConfig::VELKA_SALES_X11 PkgConfig::JSONCPP
           LABELS gui)
set_tests_properties(sales_dialog_test PROPERTIES ENVIRONMENT "${VELKA_SALES_TEST_ENV}")

# Not a test: the sales window against the simulated servers as a PNG, for
# scripts/pos_screenshots.sh.
add_executable(sales_screens ${VELKA_SALES_TESTS}/sales_screens.cc ${VELKA_SALES_GUI_SOURCES})
target_link_libraries(sales_screens PRIVATE velka_pos_sales velka_sim_testing
                      PkgConfig::VELKA_SALES_X11 PkgConfig::JSONCPP GTest::gtest)
target_include_directories(sales_screens PRIVATE ${VELKA_ROOT})
target_compile_definitions(sales_screens PRIVATE VELKA_OUT_DIR="${VELKA_OUT}"
                           VELKA_BUILD_DIR="${CMAKE_BINARY_DIR}")

# The console's button opens the summary: the console in this process with the real library, the
# simulated agent and servers (the console tests' fixture).
velka_test(sales_console_test
           SOURCES ${VELKA_SALES_TESTS}/sales_console_test.cc ${VELKA_SALES_TESTS}/console_fixture.cc
                   ${VELKA_ROOT}/tests/gui/gui_harness.cc ${VELKA_ROOT}/tests/gui/gui_environment.cc
           LIBS velka_pos_console velka_test_shop velka_sim_testing PkgConfig::VELKA_SALES_X11
                PkgConfig::JSONCPP
           LABELS gui)
add_dependencies(sales_console_test VelkaNfc)
set_tests_properties(sales_console_test PROPERTIES ENVIRONMENT "${VELKA_SALES_TEST_ENV}")
