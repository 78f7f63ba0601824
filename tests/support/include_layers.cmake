# Checks that the source folders' includes run one way (run with cmake -DVELKA_ROOT=<tree> -P).
#
# Floors: platform, then common and resources, then ui, then the two deliverables nfc and pos, which
# never include each other. Inside pos/: base, then printer and sales (never each other), then
# console, then shell. A file may include only its own folder or a folder on a lower floor, and no
# two files include each other. Every fault found is printed; any fault fails the check.
cmake_minimum_required(VERSION 3.25)
if(NOT VELKA_ROOT)
  message(FATAL_ERROR "VELKA_ROOT is not set")
endif()

# Floor of each folder an include may name (the first one or two parts of its path).
set(floor_platform 0)
set(floor_common 1)
set(floor_resources 1)
set(floor_ui 2)
set(floor_nfc 3)
set(floor_pos 3)
set(floor_pos/base 0)
set(floor_pos/printer 1)
set(floor_pos/sales 1)
set(floor_pos/console 2)
set(floor_pos/shell 3)

# The folder whose rules hold for a path: pos/<part> inside pos/, else the top folder.
function(layer_of path out)
  string(REGEX MATCH "^[^/]+" top "${path}")
  if(top STREQUAL "pos")
    string(REGEX MATCH "^pos/[^/]+" top "${path}")
  endif()
  set(${out} "${top}" PARENT_SCOPE)
endfunction()

set(faults 0)
set(edges "")
file(GLOB_RECURSE sources RELATIVE ${VELKA_ROOT}
     ${VELKA_ROOT}/platform/*.h ${VELKA_ROOT}/platform/*.cc ${VELKA_ROOT}/common/*.h
     ${VELKA_ROOT}/common/*.cc ${VELKA_ROOT}/ui/*.h ${VELKA_ROOT}/ui/*.cc ${VELKA_ROOT}/nfc/*.h
     ${VELKA_ROOT}/nfc/*.cc ${VELKA_ROOT}/pos/*.h ${VELKA_ROOT}/pos/*.cc)
foreach(source ${sources})
  layer_of(${source} from)
  if(NOT DEFINED floor_${from})
    message(SEND_ERROR "${source}: folder ${from} has no floor in this check")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  file(STRINGS ${VELKA_ROOT}/${source} lines REGEX "^#include \"[^\"]+\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" target "${line}")
    list(APPEND edges "${source}>${target}")
    layer_of(${target} to)
    if(from STREQUAL to OR NOT DEFINED floor_${to})
      continue()  # its own folder, or no folder of ours (a generated or public header)
    endif()
    string(REGEX MATCH "^[^/]+" from_top "${from}")
    string(REGEX MATCH "^[^/]+" to_top "${to}")
    set(upward FALSE)
    if(from_top STREQUAL to_top)
      # Two parts of pos/: only downward.
      if(NOT floor_${to} LESS floor_${from})
        set(upward TRUE)
      endif()
    elseif(NOT floor_${to_top} LESS floor_${from_top})
      set(upward TRUE)
    endif()
    if(upward)
      message(SEND_ERROR "${source} includes ${target}: ${to} is not below ${from}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

# No two files that include each other.
foreach(edge ${edges})
  string(REPLACE ">" ";" pair "${edge}")
  list(GET pair 0 a)
  list(GET pair 1 b)
  list(FIND edges "${b}>${a}" back)
  if(back GREATER -1 AND a STRLESS b)
    message(SEND_ERROR "${a} and ${b} include each other")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()

list(LENGTH sources checked)
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include faults in ${checked} files")
endif()
if(checked EQUAL 0)
  message(FATAL_ERROR "no source files found under ${VELKA_ROOT}")
endif()
message(STATUS "includes of ${checked} files run one way")
