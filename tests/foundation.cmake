# Foundation: platform basics, log writer, settings, the library's exports and its loading.
set(velka_version_def VELKA_PROJECT_VERSION="${PROJECT_VERSION}")

velka_test(ini_file_test SOURCES unit/ini_file_test.cc LIBS velka_platform)
velka_test(private_files_test SOURCES unit/private_files_test.cc LIBS velka_platform)
# What platform/ does in place of the operating system's calls; loads libVelkaMsg.so.
velka_test(platform_os_test SOURCES unit/platform_os_test.cc LIBS velka_platform)
add_dependencies(platform_os_test VelkaMsg)
# The TCP side of platform/ against real loopback sockets.
velka_test(platform_socket_test SOURCES unit/platform_socket_test.cc LIBS velka_platform)
velka_test(codepage_version_test SOURCES unit/codepage_version_test.cc LIBS velka_platform)
target_compile_definitions(codepage_version_test PRIVATE ${velka_version_def})
add_dependencies(codepage_version_test VelkaNfc)
velka_test(simple_log_test SOURCES unit/simple_log_test.cc LIBS velka_common)
velka_test(time_text_test SOURCES unit/time_text_test.cc LIBS velka_common)
velka_test(config_test SOURCES unit/config_test.cc LIBS velka_common)
target_compile_definitions(config_test PRIVATE ${velka_version_def})
add_dependencies(config_test VelkaNfc)
# The library's runs look for the agent and may open windows: a runtime folder of their own.
velka_test(exports_test SOURCES unit/exports_test.cc support/runtime_folder.cc LIBS velka_nfc_core)

velka_test(library_load_test SOURCES integration/library_load_test.cc support/runtime_folder.cc
           LIBS ${CMAKE_DL_LIBS})
target_compile_definitions(library_load_test PRIVATE ${velka_version_def}
                                                     VELKA_SOURCE_DIR="${VELKA_ROOT}")
add_dependencies(library_load_test VelkaNfc)

# Agent messages and the TLS channel.
velka_test(agent_messages_test SOURCES unit/agent_messages_test.cc LIBS velka_nfc_core)
target_compile_options(agent_messages_test PRIVATE -Wno-deprecated-declarations)
# The supervision rules of the agent against a scripted agent (no processes, no connections).
velka_test(agent_supervision_test SOURCES unit/agent_supervision_test.cc LIBS velka_nfc_core)
velka_test(alarm_test SOURCES unit/alarm_test.cc LIBS velka_nfc_core)
target_compile_options(alarm_test PRIVATE -Wno-deprecated-declarations)

# The folders' includes run one way (the floors of the build's libraries), and no two files include
# each other.
add_test(NAME include_layers_test
         COMMAND ${CMAKE_COMMAND} -DVELKA_ROOT=${VELKA_ROOT}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/support/include_layers.cmake)
