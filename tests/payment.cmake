# Payments through the library against the simulated agent. Each test program lays out its shops
# in folders of its own, announces its windows in a runtime folder of its own, and the library
# takes (and ends) only the agent of its own folder, so these tests run beside each other.
#
# One resource stays shared: the product's fixed agent ports 32411 and 32421, which the library
# switches to when the agent cannot be started or reached. Only payment_faults_test starts agents
# on them on purpose (the port switch); a test that ever does the same takes the same lock.
add_library(velka_test_shop STATIC support/shop.cc support/runtime_folder.cc)
target_include_directories(velka_test_shop PUBLIC ${VELKA_ROOT})
target_compile_definitions(velka_test_shop PRIVATE VELKA_OUT_DIR="${VELKA_OUT}")
target_link_libraries(velka_test_shop PUBLIC velka_platform velka_common velka_sim_testing
                                             PkgConfig::JSONCPP PkgConfig::GLIB GTest::gtest
                                             ${CMAKE_DL_LIBS})
add_dependencies(velka_test_shop VelkaNfc)

velka_test(payment_test SOURCES integration/payment_test.cc LIBS velka_test_shop)
velka_test(payment_faults_test SOURCES integration/payment_faults_test.cc LIBS velka_test_shop)
set_tests_properties(payment_faults_test PROPERTIES RESOURCE_LOCK velka_product_ports)
velka_test(agent_identity_test SOURCES integration/agent_identity_test.cc
           LIBS velka_test_shop velka_sim_testing)
velka_test(payment_order_test SOURCES integration/payment_order_test.cc LIBS velka_test_shop)
velka_test(tls_channel_test SOURCES integration/tls_channel_test.cc
           LIBS velka_test_shop velka_nfc_core velka_sim_testing)
target_compile_options(tls_channel_test PRIVATE -Wno-deprecated-declarations)
velka_test(alarm_delivery_test SOURCES integration/alarm_delivery_test.cc
           LIBS velka_test_shop velka_sim_testing)
target_compile_options(alarm_delivery_test PRIVATE -Wno-deprecated-declarations)
velka_test(installer_test SOURCES integration/installer_test.cc
           LIBS velka_test_shop velka_nfc_core velka_sim_testing)
target_compile_options(installer_test PRIVATE -Wno-deprecated-declarations)

# The error popup of a synchronous run, on its own Xvfb server.
if(TARGET velka_ui)
  pkg_check_modules(VELKA_POPUP_X11 REQUIRED IMPORTED_TARGET x11)
  velka_test(sync_popup_test
             SOURCES integration/sync_popup_test.cc gui/gui_harness.cc gui/gui_environment.cc
             LIBS velka_test_shop velka_ui velka_sim_testing PkgConfig::VELKA_POPUP_X11 LABELS gui)
  target_compile_definitions(sync_popup_test PRIVATE VELKA_OUT_DIR="${VELKA_OUT}")
  set_tests_properties(sync_popup_test PROPERTIES ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${VELKA_ROOT}/tests/gui/lsan.supp:print_suppressions=0")
endif()

# No PIN data and no application key in any log file, in the production and the test environment.
velka_test(log_secrets_test SOURCES integration/log_secrets_test.cc
           LIBS velka_test_shop velka_nfc_core velka_sim_testing)
