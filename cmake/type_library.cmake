# The type library generator: from one declarative source (.types) typelib_gen.py writes the C++
# interfaces, the dispatch tables and the JSON description, so that each folder can declare the
# type library it owns.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# ctxmgr_type_library(NAME SOURCE file.types STEM stem [NAMESPACE ns] [INFO_NAMESPACE ns]
#                     [FOLDER folder] [SOURCES extra.cc...] [DEPS targets...])
# Generates <folder>/<stem>_interfaces.h, <stem>_dispatch.h/.cc, <stem>_proxies.h/.cc and
# <stem>_typelib.json into ${PROJECT_BINARY_DIR}/generated/<folder>, <folder> being the calling
# folder below src/ (its owner: generated/resources/ for the system's own), and makes the static
# library NAME of the tables and proxies. FOLDER names the folder for a type source outside src/
# (an example's own).
function(ctxmgr_type_library name)
  cmake_parse_arguments(ARG "" "SOURCE;STEM;NAMESPACE;INFO_NAMESPACE;FOLDER" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_NAMESPACE)
    set(ARG_NAMESPACE ctxmgr)
  endif()
  if(NOT ARG_INFO_NAMESPACE)
    set(ARG_INFO_NAMESPACE ctxmgr::resources)
  endif()
  if(ARG_FOLDER)
    set(folder ${ARG_FOLDER})
  else()
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(out ${PROJECT_BINARY_DIR}/generated/${folder})
  set(generated
    ${out}/${ARG_STEM}_interfaces.h
    ${out}/${ARG_STEM}_dispatch.h
    ${out}/${ARG_STEM}_dispatch.cc
    ${out}/${ARG_STEM}_proxies.h
    ${out}/${ARG_STEM}_proxies.cc
    ${out}/${ARG_STEM}_typelib.json)
  set(generator ${PROJECT_SOURCE_DIR}/src/resources/typelib_gen.py)
  get_filename_component(source ${ARG_SOURCE} ABSOLUTE)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND Python3::Interpreter ${generator} ${source} --out ${out} --stem ${ARG_STEM}
            --folder ${folder}
            --namespace ${ARG_NAMESPACE} --info-namespace ${ARG_INFO_NAMESPACE}
    DEPENDS ${generator} ${PROJECT_SOURCE_DIR}/src/resources/typelib_source.py ${source}
    COMMENT "Generating the type library ${ARG_STEM} from ${ARG_SOURCE}"
    VERBATIM)
  ctxmgr_library(${name}
    SOURCES ${out}/${ARG_STEM}_dispatch.cc ${out}/${ARG_STEM}_proxies.cc ${ARG_SOURCES}
    DEPS ctxmgr_dispatch ${ARG_DEPS})
  # Only type libraries are generated; each sits under its owner's folder name.
  target_include_directories(${name} PUBLIC ${PROJECT_BINARY_DIR}/generated)
  set_property(TARGET ${name} PROPERTY CTXMGR_TYPELIB_JSON ${out}/${ARG_STEM}_typelib.json)
endfunction()
