# Run at every build (cmake -DROOT=<source folder> -P CheckLayers.cmake):
# fails when a layer includes a header of a layer above it. service/ (the
# service object, the library and guide operations) sits above ui/, and ui/
# above core/ and webservice/.
cmake_minimum_required(VERSION 3.20)

function(headers_of folder out)
  file(GLOB paths ${ROOT}/${folder}/*.h)
  set(names)
  foreach(p IN LISTS paths)
    get_filename_component(n ${p} NAME)
    list(APPEND names ${n})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

headers_of(ui ui_headers)
headers_of(service/include service_headers)

set(violations)
function(check_below folders)
  set(above ${ARGN})
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
    foreach(src IN LISTS sources)
      file(STRINGS ${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" included "${line}")
        get_filename_component(name "${included}" NAME)
        if(name IN_LIST above)
          file(RELATIVE_PATH rel ${ROOT} ${src})
          list(APPEND violations "${rel} includes ${included}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(violations ${violations} PARENT_SCOPE)
endfunction()

check_below("core;webservice" ${ui_headers} ${service_headers})
check_below("ui" ${service_headers})

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "A layer includes a header of a layer above it:\n  ${text}")
endif()
