# The simulators' own tests: each simulator driven by a real client over loopback (TLS against
# the generated root, plain HTTP, a pseudo-terminal).
velka_test(sim_certs_test SOURCES integration/sim_certs_test.cc
           LIBS velka_sim_testing LABELS sim)
velka_test(sim_agent_test SOURCES integration/sim_agent_test.cc
           LIBS velka_sim_testing velka_platform LABELS sim)
velka_test(sim_agent_faults_test SOURCES integration/sim_agent_faults_test.cc
           LIBS velka_sim_testing velka_platform LABELS sim)
velka_test(sim_servers_test SOURCES integration/sim_servers_test.cc
           LIBS velka_sim_testing LABELS sim)
velka_test(sim_printer_test SOURCES integration/sim_printer_test.cc
           LIBS velka_sim_printer velka_sim_testing LABELS sim)

# The agent's window (class "VelkaNFC", WM_CLOSE, WM_COPYDATA) through the message layer.
velka_test(sim_agent_window_test SOURCES integration/sim_agent_window_test.cc
           LIBS velka_sim_testing velka_platform LABELS sim)
