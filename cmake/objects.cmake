# The object-module deliverables and the program that links the second
# build of the user model:
#
#   build/<preset>/movrausr.o        the user model, second build
#   build/<preset>/heskcode3.o       the auxiliary log-likelihood and its fit report
#   build/<preset>/movra_mc_second   movra_mc linked with movrausr.o
#
# Both modules are relocatable objects (ld -r), never archived: a program
# names the one it links, and nothing can silently fill a symbol that it
# lacks. Their tests are in tests/link and tests/usermodel.

# movra_relocatable_object(name objects): links the objects of the OBJECT
# library <objects> into build/<preset>/<name>.o, built by target
# <name>_module whose property MOVRA_OBJECT holds the path, and sets
# <name>_object to the path in the caller's scope.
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
  set_target_properties(${name}_module PROPERTIES MOVRA_OBJECT ${object})
  set(${name}_object ${object} PARENT_SCOPE)
endfunction()

movra_relocatable_object(movrausr movrausr_second)

# heskcode3: the objects that libhesksrc.a holds of the families listed as
# heskcode3's in src/hesksrc/CMakeLists.txt.
movra_relocatable_object(heskcode3 heskcode3_objects)

# The estimation program linked with movrausr.o in place of the first
# build: the same main and libraries, the second build's object.
set_source_files_properties(${movrausr_object} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
add_executable(movra_mc_second ${CMAKE_SOURCE_DIR}/src/movrasrc/main.cpp ${movrausr_object})
add_dependencies(movra_mc_second movrausr_module)
target_link_libraries(movra_mc_second PRIVATE libmovrasrc)
set_target_properties(movra_mc_second PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
