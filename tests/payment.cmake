# Payments through the library against the simulated agent. These tests start agents that the
# library finds by process name, so they run one at a time.
add_library(velka_test_shop STATIC support/shop.cc)
target_include_directories(velka_test_shop PUBLIC ${VELKA_ROOT})
target_compile_definitions(velka_test_shop PRIVATE VELKA_OUT_DIR="${VELKA_OUT}")
target_link_libraries(velka_test_shop PUBLIC velka_platform velka_common velka_sim_testing
                                             PkgConfig::JSONCPP PkgConfig::GLIB GTest::gtest
                                             ${CMAKE_DL_LIBS})
add_dependencies(velka_test_shop VelkaNfc)

velka_test(payment_test SOURCES integration/payment_test.cc LIBS velka_test_shop)
set_tests_properties(payment_test PROPERTIES RESOURCE_LOCK velka_agent)
velka_test(payment_faults_test SOURCES integration/payment_faults_test.cc LIBS velka_test_shop)
set_tests_properties(payment_faults_test PROPERTIES RESOURCE_LOCK velka_agent)
velka_test(tls_channel_test SOURCES integration/tls_channel_test.cc
           LIBS velka_test_shop velka_nfc_core velka_sim_testing)
target_compile_options(tls_channel_test PRIVATE -Wno-deprecated-declarations)
set_tests_properties(tls_channel_test PROPERTIES RESOURCE_LOCK velka_agent)
velka_test(alarm_delivery_test SOURCES integration/alarm_delivery_test.cc
           LIBS velka_test_shop velka_sim_testing)
target_compile_options(alarm_delivery_test PRIVATE -Wno-deprecated-declarations)
set_tests_properties(alarm_delivery_test PROPERTIES RESOURCE_LOCK velka_agent)
velka_test(installer_test SOURCES integration/installer_test.cc
           LIBS velka_test_shop velka_nfc_core velka_sim_testing)
target_compile_options(installer_test PRIVATE -Wno-deprecated-declarations)
set_tests_properties(installer_test PROPERTIES RESOURCE_LOCK velka_agent)

# The error popup of a synchronous run, on its own Xvfb server.
if(TARGET velka_ui)
  pkg_check_modules(VELKA_POPUP_X11 REQUIRED IMPORTED_TARGET x11)
  velka_test(sync_popup_test
             SOURCES integration/sync_popup_test.cc gui/gui_harness.cc gui/gui_environment.cc
             LIBS velka_test_shop velka_ui velka_sim_testing PkgConfig::VELKA_POPUP_X11 LABELS gui)
  target_compile_definitions(sync_popup_test PRIVATE VELKA_OUT_DIR="${VELKA_OUT}")
  set_tests_properties(sync_popup_test PROPERTIES RESOURCE_LOCK velka_agent ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${VELKA_ROOT}/tests/gui/lsan.supp:print_suppressions=0")
endif()
