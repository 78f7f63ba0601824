# The console's self-update: the version rule, the update list, the file swap, the download run
# against the simulated download server, and the whole program updating an old agent and library.
# Sources in tests/pos/update_*.cc.
set(VELKA_UPDATE_TESTS ${VELKA_ROOT}/tests/pos)

# Agents at the versions around the minimum 2.1.12.1 (the simulated agent linked again with
# another version record; 2.1.12.0 is newer than 2.1.11.9 and still below the minimum), and the library one step below its minimum 1.1.13.3 (the same library
# objects linked again with another version record).
set(VELKA_UPDATE_AGENTS 2.1.11.9 2.1.12.0 2.1.12.1 2.1.12.10)
set(VELKA_UPDATE_DEFS)
set(VELKA_UPDATE_DEPS)
foreach(version ${VELKA_UPDATE_AGENTS})
  string(REPLACE "." "_" tag ${version})
  velka_sim_agent_at(update_sim_agent_${tag} ${version})
  list(APPEND VELKA_UPDATE_DEFS VELKA_AGENT_${tag}="$<TARGET_FILE:update_sim_agent_${tag}>")
  list(APPEND VELKA_UPDATE_DEPS update_sim_agent_${tag})
endforeach()

# An agent newer than all of them that starts but never answers (the new file the update must
# give up again).
add_executable(update_mute_agent ${VELKA_UPDATE_TESTS}/update_mute_agent.cc)
velka_version_record_text(update_mute_agent 2.2.3.0)
list(APPEND VELKA_UPDATE_DEFS VELKA_MUTE_AGENT="$<TARGET_FILE:update_mute_agent>")
list(APPEND VELKA_UPDATE_DEPS update_mute_agent)

add_library(update_nfc_1_1_13_2 SHARED ${VELKA_ROOT}/nfc/app/library_main.cc)
target_link_libraries(update_nfc_1_1_13_2 PRIVATE velka_nfc_windows
                                                  "$<LINK_LIBRARY:WHOLE_ARCHIVE,velka_nfc_core>")
target_link_options(update_nfc_1_1_13_2 PRIVATE
  -Wl,--version-script=${VELKA_ROOT}/nfc/exports/exports.map -Wl,--no-undefined)
velka_version_record_text(update_nfc_1_1_13_2 1.1.13.2)
list(APPEND VELKA_UPDATE_DEFS VELKA_LIBRARY_1_1_13_2="$<TARGET_FILE:update_nfc_1_1_13_2>")
list(APPEND VELKA_UPDATE_DEPS update_nfc_1_1_13_2 VelkaNfc velka_sim_agent velka_sim_agent_v2)

# Without a window: the rules, and the download thread's work against the simulated servers.
foreach(t rules download)
  velka_test(update_${t}_test SOURCES ${VELKA_UPDATE_TESTS}/update_${t}_test.cc
             ${VELKA_ROOT}/tests/support/runtime_folder.cc
             LIBS velka_pos_shell velka_sim_testing PkgConfig::JSONCPP)
  target_compile_definitions(update_${t}_test PRIVATE ${VELKA_UPDATE_DEFS})
  add_dependencies(update_${t}_test ${VELKA_UPDATE_DEPS})
endforeach()

# The running program on its own Xvfb (tests/pos/pos_program.h): the icon click updates, the
# download window shows, the console opens.
if(TARGET velka_test_pos_program)
  velka_test(update_program_test SOURCES ${VELKA_UPDATE_TESTS}/update_program_test.cc
             LIBS velka_test_pos_program LABELS gui)
  target_compile_definitions(update_program_test PRIVATE ${VELKA_UPDATE_DEFS})
  add_dependencies(update_program_test ${VELKA_UPDATE_DEPS})
  set_tests_properties(update_program_test PROPERTIES ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${VELKA_ROOT}/tests/gui/lsan.supp:print_suppressions=0")

  # Screenshots of the download window (not a test; scripts/pos_screenshots.sh runs it).
  add_executable(update_screens ${VELKA_UPDATE_TESTS}/update_screens.cc)
  target_link_libraries(update_screens PRIVATE velka_test_pos_program)
  target_compile_definitions(update_screens PRIVATE ${VELKA_UPDATE_DEFS} VELKA_OUT_DIR="${VELKA_OUT}")
  add_dependencies(update_screens ${VELKA_UPDATE_DEPS})
endif()
