# Window base, skinned controls, popups and pictures. The gui-labelled programs start their own
# Xvfb server (tests/gui/gui_environment.cc); the others need no display. ui_popup_placement_test
# also runs openbox on its server for a while (tests/gui/window_manager.h).
set(VELKA_UI_GUI ${VELKA_ROOT}/tests/gui)
pkg_check_modules(VELKA_UI_X11 REQUIRED IMPORTED_TARGET x11)
set(VELKA_UI_HARNESS ${VELKA_UI_GUI}/gui_harness.cc ${VELKA_UI_GUI}/gui_environment.cc)
# GTK and fontconfig keep caches for the life of the process; those are not leaks of ours.
set(VELKA_UI_TEST_ENV "LSAN_OPTIONS=suppressions=${VELKA_UI_GUI}/lsan.supp:print_suppressions=0")

velka_test(ui_logic_test SOURCES ${VELKA_UI_GUI}/ui_logic_test.cc LIBS velka_ui_logic)
velka_test(ui_picture_test SOURCES ${VELKA_UI_GUI}/picture_table_test.cc
           LIBS velka_ui velka_picture_table velka_picture_samples)
velka_test(ui_headless_test SOURCES ${VELKA_UI_GUI}/headless_test.cc LIBS velka_ui)
set_tests_properties(ui_headless_test PROPERTIES ENVIRONMENT "DISPLAY=;${VELKA_UI_TEST_ENV}")

foreach(t obj_dialog skin_controls popups popup_placement progress_dialog)
  velka_test(ui_${t}_test SOURCES ${VELKA_UI_GUI}/${t}_test.cc ${VELKA_UI_HARNESS}
             LIBS velka_ui velka_picture_samples PkgConfig::VELKA_UI_X11 LABELS gui)
  set_tests_properties(ui_${t}_test PROPERTIES ENVIRONMENT "${VELKA_UI_TEST_ENV}")
endforeach()

# The gallery: every popup and a sample of buttons in each state as PNG files
# (scripts/screenshots.sh runs it under Xvfb).
add_executable(velka_ui_gallery ${VELKA_UI_GUI}/ui_gallery_main.cc ${VELKA_UI_GUI}/gui_harness.cc)
target_link_libraries(velka_ui_gallery PRIVATE velka_ui velka_picture_samples PkgConfig::VELKA_UI_X11)
