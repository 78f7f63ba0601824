# The HTTPS request client against the simulated servers.
velka_test(request_control_test SOURCES integration/request_control_test.cc
           LIBS velka_common velka_sim_testing)

# The agent channel's POST to the deploy-status service, from the client and from the library at
# unload (in a shop of the payment tests' support, which keeps to its own folder and agent).
if(TARGET velka_test_shop)
  velka_test(deploy_status_address_test SOURCES integration/deploy_status_address_test.cc
             LIBS velka_test_shop velka_nfc_core velka_sim_testing)
endif()

# The TLS connection type both clients use, against a TLS server inside the test.
velka_test(tls_connection_test SOURCES unit/tls_connection_test.cc
           LIBS velka_common velka_sim_testing)
