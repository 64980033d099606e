# Shared build settings and the helpers every folder uses to declare its targets.

set(CTXMGR_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # gcc 12 cannot follow a reference count through Release and reports use-after-free on every
  # counted pointer that outlives a copy; AddressSanitizer in the sanitizer build checks the real thing.
  list(APPEND CTXMGR_WARNINGS -Wno-use-after-free)
  # gcc 12 at -O2 and above reports -Wrestrict inside std::string's insert for `"text" + a
  # temporary string` (a known false positive of its overlap check): build such strings by
  # appending to the first part instead, which also saves the moving of the text.
endif()
if(CTXMGR_WERROR)
  list(APPEND CTXMGR_WARNINGS -Werror)
endif()

if(CTXMGR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(CTXMGR_FUZZ)
  # Libraries get coverage instrumentation; each fuzz target links the libFuzzer driver itself.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The faces of the calling folder below src/, made once per folder at configure time:
#   public:  build/public/<folder>/<folder>/x.h, a link to each header directly in the folder (not
#            its internal/), given to whatever links one of the folder's libraries;
#   private: build/private/<folder>/<folder>, a link to the whole folder, for the folder's own
#            sources and tests.
# So a library reaches another's public headers only by linking it, and nobody else's internal/.
# Sets <prefix>_PUBLIC and <prefix>_PRIVATE to the include roots (both empty outside src/, where
# a folder's files include each other by their plain names).
function(ctxmgr_folder_faces prefix)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  if(folder MATCHES "^\\.\\.")
    set(${prefix}_PUBLIC "" PARENT_SCOPE)
    set(${prefix}_PRIVATE "" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "/" "_" flat ${folder})
  set(public ${PROJECT_BINARY_DIR}/public/${flat})
  set(private ${PROJECT_BINARY_DIR}/private/${flat})
  get_property(done GLOBAL PROPERTY CTXMGR_FACES_${flat})
  if(NOT done)
    set_property(GLOBAL PROPERTY CTXMGR_FACES_${flat} TRUE)
    file(REMOVE_RECURSE ${public} ${private})
    file(MAKE_DIRECTORY ${public}/${folder})
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(header ${headers})
      get_filename_component(header_name ${header} NAME)
      file(CREATE_LINK ${header} ${public}/${folder}/${header_name} SYMBOLIC)
    endforeach()
    get_filename_component(parent ${private}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${private}/${folder} SYMBOLIC)
  endif()
  set(${prefix}_PUBLIC ${public} PARENT_SCOPE)
  set(${prefix}_PRIVATE ${private} PARENT_SCOPE)
endfunction()

# ctxmgr_library(NAME SOURCES... [DEPS targets...])
function(ctxmgr_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  ctxmgr_folder_faces(FACE)
  if(FACE_PUBLIC)
    target_include_directories(${name} PRIVATE ${FACE_PRIVATE} PUBLIC ${FACE_PUBLIC})
  endif()
  target_compile_options(${name} PRIVATE ${CTXMGR_WARNINGS})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# ctxmgr_header_library(NAME [DEPS targets...]) — a folder of headers only.
function(ctxmgr_header_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_library(${name} INTERFACE)
  ctxmgr_folder_faces(FACE)
  target_include_directories(${name} INTERFACE ${FACE_PUBLIC})
  if(ARG_DEPS)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# ctxmgr_test(NAME SOURCES... [DEPS targets...]) — one GoogleTest program, its cases registered with CTest.
# Every test program may use the shared test support (src/platform/test_support/).
function(ctxmgr_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  ctxmgr_folder_faces(FACE)
  target_include_directories(${name} PRIVATE ${FACE_PRIVATE})
  target_compile_options(${name} PRIVATE ${CTXMGR_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ctxmgr_test_support GTest::gtest GTest::gmock
                        GTest::gtest_main)
  include(GoogleTest)
  # A parameterised case is named by its suite's name generator alone, so that its name is the
  # same in every build and on every run.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endfunction()

# ctxmgr_fuzzer(NAME SOURCES... [DEPS targets...]) — a libFuzzer target, run briefly by scripts/fuzz.
function(ctxmgr_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Fuzz targets may drive a library's internals directly (docs/architecture.md).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${CTXMGR_WARNINGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY CTXMGR_FUZZERS ${name})
endfunction()

# ctxmgr_benchmark(NAME SOURCES... [DEPS targets...])
function(ctxmgr_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  # Benchmarks may measure a library's internals directly (docs/architecture.md).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${CTXMGR_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
