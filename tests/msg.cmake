# Message layer, worker threads and process control, and the job queue of the library.

# The other process of the cross-process tests.
add_executable(msg_peer integration/msg_helpers/msg_peer.cc)
target_link_libraries(msg_peer PRIVATE velka_platform)

# A host program in C on the layer's C face.
add_executable(msg_c_host integration/msg_helpers/c_host.c)
target_link_libraries(msg_c_host PRIVATE velka_platform)

# A second copy of the message layer, loaded into the test process like the library's copy.
add_library(msg_second_copy MODULE integration/msg_helpers/second_copy.cc)
target_link_libraries(msg_second_copy PRIVATE velka_platform)

velka_test(msg_layer_test SOURCES unit/msg_layer_test.cc unit/msg_test_util.cc
           support/runtime_folder.cc LIBS velka_platform LABELS msg)
velka_test(msg_runtime_folder_test SOURCES unit/msg_runtime_folder_test.cc unit/msg_test_util.cc
           support/runtime_folder.cc LIBS velka_platform LABELS msg)
velka_test(msg_cross_process_test
           SOURCES integration/msg_cross_process_test.cc unit/msg_test_util.cc
           support/runtime_folder.cc LIBS velka_platform ${CMAKE_DL_LIBS} LABELS msg integration)
target_compile_definitions(msg_cross_process_test PRIVATE
  MSG_PEER_PATH="$<TARGET_FILE:msg_peer>" MSG_SECOND_COPY_PATH="$<TARGET_FILE:msg_second_copy>"
  MSG_C_HOST_PATH="$<TARGET_FILE:msg_c_host>")
add_dependencies(msg_cross_process_test msg_peer msg_second_copy msg_c_host)

velka_test(msg_hostile_peer_test
           SOURCES integration/msg_hostile_peer_test.cc unit/msg_test_util.cc
           support/runtime_folder.cc LIBS velka_platform LABELS msg integration)
target_compile_definitions(msg_hostile_peer_test PRIVATE MSG_PEER_PATH="$<TARGET_FILE:msg_peer>")
add_dependencies(msg_hostile_peer_test msg_peer)

velka_test(thread_qrx_test SOURCES unit/thread_qrx_test.cc LIBS velka_common LABELS msg)
velka_test(thread_proc_man_test SOURCES unit/thread_proc_man_test.cc LIBS velka_common LABELS msg)
velka_test(job_worker_test SOURCES unit/job_worker_test.cc unit/msg_test_util.cc
           support/runtime_folder.cc LIBS velka_nfc_jobs LABELS msg)

# Without any runtime folder (no XDG_RUNTIME_DIR, a home that is no folder, /tmp/velka-<uid> held
# by another user, set up by the program itself in a mount namespace of its own): copies of the
# layer in one process, payments through the real library and the simulated agent, and the C
# example host on libVelkaMsg.so.
velka_test(msg_no_folder_test SOURCES integration/msg_no_folder_test.cc
           LIBS velka_test_shop ${CMAKE_DL_LIBS} LABELS msg integration)
target_compile_definitions(msg_no_folder_test PRIVATE
  MSG_SECOND_COPY_PATH="$<TARGET_FILE:msg_second_copy>" POS_HOST_PATH="$<TARGET_FILE:pos_host>"
  MSG_PEER_PATH="$<TARGET_FILE:msg_peer>")
add_dependencies(msg_no_folder_test msg_second_copy msg_peer velka_sim_agent pos_host)
