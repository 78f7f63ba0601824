# The library's windows: the payment session's window class, the core's windows through a fake,
# the core without the toolkit, and the installer's window on a display (closing it, deleting it
# while it works). After the payment area: it uses its shop.
if(TARGET velka_nfc_core)
  velka_test(session_window_class_test
             SOURCES unit/session_window_class_test.cc unit/msg_test_util.cc support/runtime_folder.cc
             LIBS velka_nfc_windows velka_nfc_core)
  target_compile_options(session_window_class_test PRIVATE -Wno-deprecated-declarations)
  # The core's windows through a fake, in a program without the toolkit.
  velka_test(library_windows_test
             SOURCES unit/library_windows_test.cc unit/msg_test_util.cc support/runtime_folder.cc
             LIBS velka_nfc_core)
endif()

# The library's core builds without the toolkit: its archive neither defines nor calls a gtk_ or
# gdk_ function; the windows' base (ui/), judged the same way, shows that the check sees them.
if(TARGET velka_nfc_core AND TARGET velka_ui)
  add_test(NAME nfc_core_without_toolkit_test
           COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DARCHIVE=$<TARGET_FILE:velka_nfc_core>
                   -DEXPECT=none -P ${VELKA_ROOT}/tests/support/toolkit_symbols.cmake)
  add_test(NAME toolkit_symbols_seen_test
           COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DARCHIVE=$<TARGET_FILE:velka_ui>
                   -DEXPECT=some -P ${VELKA_ROOT}/tests/support/toolkit_symbols.cmake)
endif()

if(TARGET velka_ui AND TARGET velka_test_shop)
  pkg_check_modules(VELKA_INSTALLER_X11 REQUIRED IMPORTED_TARGET x11)
  velka_test(installer_window_test
             SOURCES integration/installer_window_test.cc gui/gui_harness.cc gui/gui_environment.cc
             LIBS velka_test_shop velka_nfc_windows velka_nfc_core velka_sim_testing
                  PkgConfig::VELKA_INSTALLER_X11 LABELS gui)
  target_compile_options(installer_window_test PRIVATE -Wno-deprecated-declarations)
  set_tests_properties(installer_window_test PROPERTIES ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${VELKA_ROOT}/tests/gui/lsan.supp:print_suppressions=0")
endif()

# Screenshots of the installer's window (not a test): installer_screens <folder>.
if(TARGET velka_ui AND TARGET velka_test_shop)
  add_executable(installer_screens integration/installer_screens.cc gui/gui_harness.cc)
  target_link_libraries(installer_screens PRIVATE velka_test_shop velka_nfc_windows velka_nfc_core
                                                  velka_sim_testing PkgConfig::VELKA_INSTALLER_X11)
  target_include_directories(installer_screens PRIVATE ${VELKA_ROOT})
  target_compile_definitions(installer_screens PRIVATE VELKA_OUT_DIR="${VELKA_OUT}")
  target_compile_options(installer_screens PRIVATE -Wno-deprecated-declarations)
endif()
