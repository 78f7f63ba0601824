# The fuzz targets as ordinary tests: each target's source built with a main that replays every
# file of its seed corpus and of its regressions (inputs that once failed), so the test run checks
# them with any compiler and without libFuzzer. `make fuzz` is what searches for new inputs.
include(${VELKA_ROOT}/fuzz/targets.cmake)
foreach(name ${VELKA_FUZZ_TARGETS})
  velka_fuzz_executable(${name} fuzz_${name}_replay ${VELKA_ROOT}/fuzz/replay_main.cc)
  add_test(NAME fuzz_${name}_replay
           COMMAND fuzz_${name}_replay ${VELKA_ROOT}/fuzz/corpus/${name}
                   ${VELKA_ROOT}/fuzz/regressions/${name})
  set_tests_properties(fuzz_${name}_replay PROPERTIES TIMEOUT 120 LABELS fuzz)
endforeach()
