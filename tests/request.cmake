# The HTTPS request client against the simulated servers.
velka_test(request_control_test SOURCES integration/request_control_test.cc
           LIBS velka_common velka_sim_testing)
