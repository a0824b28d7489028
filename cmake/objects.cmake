# The object-module deliverables and the targets that link a particular
# build of the user model. Included last, once the libraries, tests and
# benchmarks exist.
#
#   build/<preset>/movrausr.o   the user model, second build
#   build/<preset>/heskcode3.o  the auxiliary log-likelihood and its fit report
#
# Both are relocatable objects (ld -r), never archived: a program names the
# one it links, and nothing can silently fill a symbol that it lacks.

# movra_relocatable_object(name objects): links the objects of the OBJECT
# library <objects> into build/<preset>/<name>.o, built by target
# <name>_module, and sets <name>_object to its path in the caller's scope.
function(movra_relocatable_object name objects)
  set(object ${CMAKE_BINARY_DIR}/${name}.o)
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${CMAKE_LINKER} -r -o ${object} $<TARGET_OBJECTS:${objects}>
    DEPENDS $<TARGET_OBJECTS:${objects}>
    COMMAND_EXPAND_LISTS
    COMMENT "Relocatable object ${name}.o")
  add_custom_target(${name}_module ALL DEPENDS ${object})
  add_dependencies(${name}_module ${objects})
  set(${name}_object ${object} PARENT_SCOPE)
endfunction()

movra_relocatable_object(movrausr movrausr_second)

# heskcode3: the auxiliary log-likelihood with the parameter records it
# holds, which need subsystems 1 and 3 alone.
set(heskcode3_sources "")
foreach(family heskll heskll_stats recursion heskparms)
  if(EXISTS ${CMAKE_SOURCE_DIR}/src/hesksrc/${family}.cpp)
    list(APPEND heskcode3_sources ${CMAKE_SOURCE_DIR}/src/hesksrc/${family}.cpp)
  endif()
endforeach()
if(EXISTS ${CMAKE_SOURCE_DIR}/src/hesksrc/heskll.cpp)
  add_library(heskcode3_objects OBJECT ${heskcode3_sources})
  target_include_directories(heskcode3_objects PRIVATE ${CMAKE_SOURCE_DIR}/src/hesksrc)
  target_link_libraries(heskcode3_objects PRIVATE libhesk libcpp)
  movra_relocatable_object(heskcode3 heskcode3_objects)

  if(MOVRA_BUILD_TESTS)
    # A program of heskcode3.o, libhesk.a and libcpp.a alone must link.
    add_library(heskcode3_link_main OBJECT ${CMAKE_SOURCE_DIR}/tests/usermodel/heskcode3_link_main.cpp)
    target_include_directories(heskcode3_link_main PRIVATE ${CMAKE_SOURCE_DIR}/src/hesksrc)
    target_link_libraries(heskcode3_link_main PRIVATE libhesk libcpp)
    add_custom_target(heskcode3_link_inputs ALL DEPENDS heskcode3_link_main heskcode3_module libhesk libcpp)
    separate_arguments(heskcode3_link_flags UNIX_COMMAND "${CMAKE_EXE_LINKER_FLAGS}")
    add_test(NAME heskcode3_links_with_libcpp_and_libhesk_alone
             COMMAND ${CMAKE_CXX_COMPILER} ${heskcode3_link_flags}
                     $<TARGET_OBJECTS:heskcode3_link_main> ${heskcode3_object}
                     $<TARGET_FILE:libhesk> $<TARGET_FILE:libcpp>
                     -o ${CMAKE_BINARY_DIR}/tests/heskcode3_link_check
             COMMAND_EXPAND_LISTS)
  endif()
endif()

if(TARGET movrausr_bench)
  target_link_libraries(movrausr_bench PRIVATE movrausr_first)
  target_include_directories(movrausr_bench PRIVATE ${CMAKE_SOURCE_DIR}/examples)
endif()

# The estimation program linked with movrausr.o in place of the first
# build: the same main and libraries, the second build's object.
if(EXISTS ${CMAKE_SOURCE_DIR}/src/movrasrc/main.cpp)
  set_source_files_properties(${movrausr_object} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  add_executable(movra_mc_second ${CMAKE_SOURCE_DIR}/src/movrasrc/main.cpp ${movrausr_object})
  add_dependencies(movra_mc_second movrausr_module)
  target_include_directories(movra_mc_second PRIVATE ${CMAKE_SOURCE_DIR}/src/usermodel)
  target_link_libraries(movra_mc_second PRIVATE libmovrasrc libhesksrc libdorl libhesk libcpp)
  set_target_properties(movra_mc_second PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  if(MOVRA_BUILD_TESTS)
    add_test(NAME movra_mc_second_runs_a_small_study
             COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:movra_mc_second>
                     -DDATA=$<TARGET_FILE:second_data>
                     -DINPUTS=${CMAKE_SOURCE_DIR}/tests/usermodel/standin
                     -DDIR=${CMAKE_BINARY_DIR}/tests/scratch_movra_mc_second
                     -P ${CMAKE_SOURCE_DIR}/tests/usermodel/standin_run.cmake)
  endif()
endif()
