# Layering check: every source and header of a library includes, by bare
# name, only headers of its own library and of the libraries it depends on,
# and an internal header (<name>_detail.h) only from its own library and
# the libraries named as sharing it below.
#
#   cmake -DSRC=<src directory> -DOWNERS=<file> -DRULES=<file> -P check_layering.cmake
#
# OWNERS sets top_libraries, the libraries whose files share the top
# directory SRC, and owned_<library> for each (families and header-only
# members by name). RULES sets directory_libraries, pairs of a
# subdirectory of SRC and its library (whose files are known by directory,
# so that files added there later are checked without any list), and
# uses_<library>, the libraries whose headers it may include besides its
# own. The build writes both from its library targets.

cmake_minimum_required(VERSION 3.25)

if(NOT SRC OR NOT OWNERS OR NOT RULES)
  message(FATAL_ERROR
          "usage: cmake -DSRC=<dir> -DOWNERS=<file> -DRULES=<file> -P check_layering.cmake")
endif()
get_filename_component(SRC ${SRC} ABSOLUTE)
include(${OWNERS})
include(${RULES})

set(problems "")
macro(problem text)
  list(APPEND problems "${text}")
endmacro()

# Owner of every file: owner_<file name> for headers (by bare name, the way
# they are included) and the list of (path, library) pairs to check.
set(checked "")
file(GLOB top_files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
foreach(file IN LISTS top_files)
  get_filename_component(stem ${file} NAME_WE)
  set(owner "")
  foreach(lib IN LISTS top_libraries)
    if(stem IN_LIST owned_${lib})
      set(owner ${lib})
    endif()
  endforeach()
  if(NOT owner)
    problem("src/${file} belongs to no library (list it in src/CMakeLists.txt)")
    continue()
  endif()
  list(APPEND checked "${file}|${owner}")
  if(file MATCHES "\\.h$")
    set(owner_${file} ${owner})
  endif()
endforeach()

set(known_directories "")
while(directory_libraries)
  list(POP_FRONT directory_libraries dir lib)
  list(APPEND known_directories ${dir})
  file(GLOB_RECURSE dir_files RELATIVE ${SRC} ${SRC}/${dir}/*.h ${SRC}/${dir}/*.hpp
       ${SRC}/${dir}/*.cpp)
  foreach(file IN LISTS dir_files)
    list(APPEND checked "${file}|${lib}")
    get_filename_component(name ${file} NAME)
    if(name MATCHES "\\.(h|hpp)$")
      if(DEFINED owner_${name})
        problem("src/${file}: header name ${name} is also a header of ${owner_${name}}")
      endif()
      set(owner_${name} ${lib})
    endif()
  endforeach()
endwhile()

# Any other directory under SRC holds files of no library.
file(GLOB_RECURSE all_files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.hpp ${SRC}/*.cpp)
foreach(file IN LISTS all_files)
  string(FIND "${file}" "/" slash)
  if(slash GREATER -1)
    string(SUBSTRING "${file}" 0 ${slash} top)
    if(NOT top IN_LIST known_directories)
      problem("src/${file} belongs to no library (directory ${top} is not a library)")
    endif()
  endif()
endforeach()

# Internal headers that a library shares with a library above it, as
# <library>:<header>: the default criterion squashes its series by the
# same helper as the ancillary reports of libhesksrc.
set(shared_details libmovrasrc:squash_detail.h)

foreach(entry IN LISTS checked)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 file)
  list(GET entry 1 lib)
  file(STRINGS ${SRC}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
    if(NOT DEFINED owner_${header})
      problem("src/${file} (${lib}) includes \"${header}\", a header of no library")
      continue()
    endif()
    set(target ${owner_${header}})
    if(target STREQUAL lib)
      continue()
    endif()
    if(NOT target IN_LIST uses_${lib})
      problem("src/${file} (${lib}) includes \"${header}\" of ${target}, which ${lib} does not use")
    elseif(header MATCHES "_detail\\.h$" AND NOT "${lib}:${header}" IN_LIST shared_details)
      problem("src/${file} (${lib}) includes \"${header}\", internal to ${target}")
    endif()
  endforeach()
endforeach()

list(LENGTH checked count)
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "layering: ${count} files checked, violations:\n  ${text}")
endif()
message(STATUS "layering: ${count} files checked, every include within its library's layers")
