# What the shop's programs write is readable by the shop's user alone: the shop folder walked after
# a payment through the library and after the console program's update and payment, under umask 022.
if(TARGET velka_test_pos_program AND TARGET velka_test_shop)
  velka_test(shop_file_modes_test SOURCES pos/shop_file_modes_test.cc
             LIBS velka_test_pos_program velka_test_shop LABELS gui integration)
  target_compile_definitions(shop_file_modes_test PRIVATE ${VELKA_UPDATE_DEFS})
  add_dependencies(shop_file_modes_test ${VELKA_UPDATE_DEPS})
  set_tests_properties(shop_file_modes_test PROPERTIES ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${VELKA_ROOT}/tests/gui/lsan.supp:print_suppressions=0")
endif()
