# The installation a POS program on Linux builds and runs against, and its Debian package
# (`make package`, CPack):
#
#   /opt/velka/VelkaNfc.dll                    the bridge, loaded by file name; its folder is the
#   /opt/velka/trust/                          base folder (settings, logs, the agent, the trust
#                                              folder that takes the agent package's root)
#   /usr/include/velka/VelkaNfc.h, VelkaMsg.h  the public headers
#   /usr/lib/<multiarch>/libVelkaMsg.so*       the window library of host programs
#   /usr/lib/<multiarch>/pkgconfig/velka-{nfc,msg}.pc
#   /usr/share/doc/velka-pos-bridge/           host guide, examples, copyright
#
# The agent Velka.exe is an outside program with its own package: the bridge downloads and
# installs it into the base folder on first use. A package for a shop that must work offline can
# carry it: VELKA_PACKAGE_AGENT_DIR names a folder with the agent package's files (Velka.exe,
# VelkaUpdate.exe, VelkaNfcLib.dll, ...; *.crt files go to trust/). The simulated agent of sim/ is
# never packaged.
if(NOT TARGET VelkaNfc OR NOT TARGET VelkaMsg)
  return()  # a partial build (VELKA_PARTS) has nothing to install
endif()

include(GNUInstallDirs)
# Libraries go to the multiarch folder where the system's loader and linker look (under /usr in the
# package, whatever prefix a plain `cmake --install` is given).
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(velka_libdir lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(velka_libdir ${CMAKE_INSTALL_LIBDIR})
endif()

set(VELKA_INSTALL_BASE /opt/velka CACHE PATH "base folder of the installed bridge")
set(VELKA_PACKAGE_AGENT_DIR "" CACHE PATH
    "folder with the agent package's files to carry in the package (empty: none)")
set(VELKA_PACKAGE_NAME velka-pos-bridge)
set(velka_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VELKA_PACKAGE_NAME})
# The package is built from what the build made; `make package` builds first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

install(TARGETS VelkaNfc LIBRARY DESTINATION ${VELKA_INSTALL_BASE})
install(DIRECTORY DESTINATION ${VELKA_INSTALL_BASE}/trust)
install(TARGETS VelkaMsg LIBRARY DESTINATION ${velka_libdir} NAMELINK_SKIP)
install(TARGETS VelkaMsg LIBRARY DESTINATION ${velka_libdir} NAMELINK_ONLY)
install(FILES ${VELKA_ROOT}/nfc/include/VelkaNfc.h ${VELKA_ROOT}/platform/msg/include/VelkaMsg.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velka)
if(VELKA_PACKAGE_AGENT_DIR)
  install(DIRECTORY ${VELKA_PACKAGE_AGENT_DIR}/ DESTINATION ${VELKA_INSTALL_BASE}
          USE_SOURCE_PERMISSIONS FILES_MATCHING PATTERN "*" PATTERN "*.crt" EXCLUDE)
  install(DIRECTORY ${VELKA_PACKAGE_AGENT_DIR}/ DESTINATION ${VELKA_INSTALL_BASE}/trust
          FILES_MATCHING PATTERN "*.crt")
endif()

# pkg-config files, written at install time with the prefix of that installation. The prefix is
# written out (not relative to the file) so that PKG_CONFIG_SYSROOT_DIR can point them into an
# unpacked package.
set(velka_pc_dir ${CMAKE_BINARY_DIR}/packaging)
set(VELKA_PC_PREFIX_AT "@VELKA_PC_PREFIX@")  # filled in at install time
file(CONFIGURE OUTPUT ${velka_pc_dir}/velka-msg.pc.in CONTENT [=[
prefix=@VELKA_PC_PREFIX_AT@
libdir=${prefix}/@velka_libdir@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@

Name: velka-msg
Description: Windows, messages and timers through which a POS program receives the payment events of the Velka bridge
Version: @PROJECT_VERSION@
Cflags: -I${includedir}/velka
Libs: -L${libdir} -lVelkaMsg
]=] @ONLY)
file(CONFIGURE OUTPUT ${velka_pc_dir}/velka-nfc.pc.in CONTENT [=[
prefix=@VELKA_PC_PREFIX_AT@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@
basedir=@VELKA_INSTALL_BASE@
library=${basedir}/VelkaNfc.dll

Name: velka-nfc
Description: The Velka payment bridge for POS programs (loaded at run time from ${library})
Version: @PROJECT_VERSION@
Requires: velka-msg
Cflags: -I${includedir}/velka
Libs: -ldl
]=] @ONLY)
foreach(pc velka-msg velka-nfc)
  install(CODE "
    set(VELKA_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    set(pc_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${velka_libdir}/pkgconfig/${pc}.pc\")
    message(STATUS \"Installing: \${pc_file}\")
    configure_file(\"${velka_pc_dir}/${pc}.pc.in\" \"\${pc_file}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${pc_file}\")")
endforeach()

# For the maker of a POS program: the guide and the examples it quotes, the copyright and the
# changelog every Debian package carries.
string(TIMESTAMP velka_year "%Y" UTC)
string(TIMESTAMP velka_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(CONFIGURE OUTPUT ${velka_pc_dir}/changelog CONTENT [=[
@VELKA_PACKAGE_NAME@ (@PROJECT_VERSION@) stable; urgency=medium

  * Release @PROJECT_VERSION@ of the bridge and the integration kit.

 -- Velka POS support <pos-support@velka.invalid>  @velka_date@
]=] @ONLY)
execute_process(COMMAND gzip -9nf ${velka_pc_dir}/changelog)
file(CONFIGURE OUTPUT ${velka_pc_dir}/copyright CONTENT [=[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @VELKA_PACKAGE_NAME@

Files: *
Copyright: @velka_year@ Velka
License: proprietary
 Distributed to makers of point-of-sale programs and to shops for use with the Velka payment
 service. No other use or redistribution without the permission of Velka.
]=] @ONLY)
install(FILES ${velka_pc_dir}/copyright ${velka_pc_dir}/changelog.gz DESTINATION ${velka_doc_dir})
install(FILES ${VELKA_ROOT}/docs/host-guide.md DESTINATION ${velka_doc_dir})
install(FILES ${VELKA_ROOT}/examples/pos_host.c ${VELKA_ROOT}/examples/pos_host.py
        DESTINATION ${velka_doc_dir}/examples)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VELKA_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Velka)
set(CPACK_PACKAGE_CONTACT "Velka POS support <pos-support@velka.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Velka payment bridge for point-of-sale programs")
set(CPACK_PACKAGE_DESCRIPTION
    "The bridge VelkaNfc.dll takes card payments through the local Velka agent.
With it come the window library libVelkaMsg.so, the headers, pkg-config
files, a host guide and examples in C and Python for makers of POS programs.")
# Installed under DESTDIR, so the absolute base folder lands inside the package, never on this
# machine.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # dependencies from the libraries the binaries link
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The loader's cache is refreshed by dpkg's trigger once per run of dpkg.
file(WRITE ${velka_pc_dir}/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${velka_pc_dir}/triggers)
include(CPack)
