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
