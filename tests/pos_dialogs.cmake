# The console's amount keypad and cancel entry: their text logic as tables without a display, and
# the real dialogs on a private Xvfb driven by real clicks and key presses. Sources in
# tests/pos/dialogs_*.cc.
set(VELKA_DIALOGS_TESTS ${VELKA_ROOT}/tests/pos)
pkg_check_modules(VELKA_DIALOGS_X11 REQUIRED IMPORTED_TARGET x11)
# GTK and fontconfig keep caches for the life of the process; those are not leaks of ours.
set(VELKA_DIALOGS_TEST_ENV
    "LSAN_OPTIONS=suppressions=${VELKA_ROOT}/tests/gui/lsan.supp:print_suppressions=0")

velka_test(dialogs_entry_test SOURCES ${VELKA_DIALOGS_TESTS}/dialogs_entry_test.cc
           LIBS velka_pos_console)

foreach(t amount cancel)
  velka_test(dialogs_${t}_test
             SOURCES ${VELKA_DIALOGS_TESTS}/dialogs_${t}_test.cc
                     ${VELKA_DIALOGS_TESTS}/dialogs_fixture.cc
                     ${VELKA_ROOT}/tests/gui/gui_harness.cc
                     ${VELKA_ROOT}/tests/gui/gui_environment.cc
             LIBS velka_pos_console PkgConfig::VELKA_DIALOGS_X11
             LABELS gui)
  set_tests_properties(dialogs_${t}_test PROPERTIES ENVIRONMENT "${VELKA_DIALOGS_TEST_ENV}")
endforeach()
