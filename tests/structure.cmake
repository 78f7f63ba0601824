# The shape of the source tree: no OS, GLib, toolkit or OpenSSL header above platform/ (the
# allow-list names the files still on their way), and the check itself on a tree of its own.
add_test(NAME os_headers_check
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/structure/os_headers_check.sh ${VELKA_ROOT}
                 ${CMAKE_CURRENT_SOURCE_DIR}/structure/os_headers_allowed.txt)
add_test(NAME os_headers_check_test
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/structure/os_headers_check_test.sh
                 ${CMAKE_CURRENT_SOURCE_DIR}/structure/os_headers_check.sh)
set_tests_properties(os_headers_check os_headers_check_test PROPERTIES TIMEOUT 60 LABELS structure)
