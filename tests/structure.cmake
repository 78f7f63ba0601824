# The shape of the source tree: no OS, GLib, toolkit or OpenSSL header above platform/ (OpenSSL
# only in common/net/, the toolkit only in window folders), and the check itself on a tree of its own.
add_test(NAME os_headers_check
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/structure/os_headers_check.sh ${VELKA_ROOT})
add_test(NAME os_headers_check_test
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/structure/os_headers_check_test.sh
                 ${CMAKE_CURRENT_SOURCE_DIR}/structure/os_headers_check.sh)
set_tests_properties(os_headers_check os_headers_check_test PROPERTIES TIMEOUT 60 LABELS structure)

# Every C and C++ file formatted by the root .clang-format.
add_test(NAME format_check COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/structure/format_check.sh ${VELKA_ROOT})
set_tests_properties(format_check PROPERTIES TIMEOUT 120 LABELS structure)
