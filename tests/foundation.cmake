# Foundation: platform basics, log writer, settings, the library's exports.
velka_test(ini_file_test SOURCES unit/ini_file_test.cc LIBS velka_platform)
