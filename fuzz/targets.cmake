# The fuzz targets, one for each parser that takes bytes from outside. fuzz/<name>.cc holds the
# target (LLVMFuzzerTestOneInput), fuzz/corpus/<name>/ its seeds and fuzz/regressions/<name>/ the
# inputs that once failed. Two builds read this list: fuzz/CMakeLists.txt (libFuzzer with clang,
# `make fuzz`) and tests/fuzz.cmake (every corpus and regression replayed by `make test`).
set(VELKA_FUZZ_TARGETS
  agent_answer    # the local agent's answers (nfc/agent)
  cp949_text      # CP949 <-> UTF-8 (platform/codepage)
  http_answer     # the head of a download's HTTP answer (common/net/request_control)
  ini_file        # INI files (platform/ini_file)
  msg_frame       # frames on the message socket (platform/msg)
  package_list    # the installer's package list (nfc/installer)
  runtime_entry   # entries of the runtime folder (platform/msg/runtime_folder)
  version_record  # version records of ELF files (platform/version_record)
)

set(VELKA_FUZZ_LIBS_agent_answer velka_nfc_core)
set(VELKA_FUZZ_LIBS_cp949_text velka_platform PkgConfig::GLIB)
set(VELKA_FUZZ_LIBS_http_answer velka_common)
set(VELKA_FUZZ_LIBS_ini_file velka_platform)
set(VELKA_FUZZ_LIBS_msg_frame velka_platform)
set(VELKA_FUZZ_LIBS_package_list velka_nfc_core)
set(VELKA_FUZZ_LIBS_runtime_entry velka_platform)
set(VELKA_FUZZ_LIBS_version_record velka_platform)
# Targets that own windows or runtime-folder files get a runtime folder of their own, as tests do.
set(VELKA_FUZZ_SOURCES_msg_frame ${VELKA_ROOT}/tests/support/runtime_folder.cc)
set(VELKA_FUZZ_SOURCES_runtime_entry ${VELKA_ROOT}/tests/support/runtime_folder.cc)

# velka_fuzz_executable(<name> <executable> [extra sources...]): target <name> as <executable>.
function(velka_fuzz_executable name executable)
  add_executable(${executable} ${VELKA_ROOT}/fuzz/${name}.cc ${VELKA_FUZZ_SOURCES_${name}} ${ARGN})
  target_link_libraries(${executable} PRIVATE ${VELKA_FUZZ_LIBS_${name}})
  target_include_directories(${executable} PRIVATE ${VELKA_ROOT})
endfunction()
