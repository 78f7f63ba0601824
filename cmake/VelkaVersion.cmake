# Version records of our binaries.
#
# The product's version (the bridge library and the console) is the one of project() in the top
# CMakeLists.txt; it is the only place that sets it, and the library's "VelkaMode", its
# "DLL Version" log line and the console's PosSolutionVersion all read it back from the files'
# records. It must stay at or above the minimums the console's self-update asks for (1.1.13.3 for
# the library), or every console opening fetches the library again. The simulated agent is an
# outside program with its own version (sim/agent/CMakeLists.txt).

# velka_version_record(<target> <major> <minor> <patch> <build>)
# Gives a binary of ours its version record: the section .velka_version that GetFileVersionText
# reads from the file on disk, the stand-in for a version resource.
function(velka_version_record target major minor patch build)
  set(VELKA_VR_MAJOR ${major})
  set(VELKA_VR_MINOR ${minor})
  set(VELKA_VR_PATCH ${patch})
  set(VELKA_VR_BUILD ${build})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_record.c)
  configure_file(${VELKA_ROOT}/resources/version/version_record.c.in ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()

# velka_version_record_text(<target> <version>)
# The same with the version written as text, "2.1.11.9" (exactly four decimal parts).
function(velka_version_record_text target version)
  if(NOT version MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "version record of ${target}: \"${version}\" is not four decimal parts")
  endif()
  string(REPLACE "." ";" parts ${version})
  velka_version_record(${target} ${parts})
endfunction()
