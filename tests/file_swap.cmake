# The names of a file swap shared by the library's package installer and the console's self-update
# (the swaps themselves are tested with each of them).
velka_test(file_swap_test SOURCES unit/file_swap_test.cc LIBS velka_common)
