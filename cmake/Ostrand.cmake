# ostrand_sources(VAR dir [NO_RECURSE]): the .cpp files of a folder, less any main.cpp.
function(ostrand_sources var dir)
  cmake_parse_arguments(ARG "NO_RECURSE" "" "" ${ARGN})
  if(ARG_NO_RECURSE)
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  else()
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  endif()
  list(FILTER found EXCLUDE REGEX "/main\\.cpp$")
  ostrand_instruction_sets(found)
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# Sources named NAME_avx2.cpp or NAME_avx512.cpp hold code for those instruction sets only: they are
# compiled for them (the caller checks the processor before calling in) and left out elsewhere.
function(ostrand_instruction_sets var)
  set(sources ${${var}})
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    foreach(source ${sources})
      if(source MATCHES "_avx2\\.cpp$")
        set_source_files_properties(${source} DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS "-mavx2")
      elseif(source MATCHES "_avx512\\.cpp$")
        set_source_files_properties(${source} DIRECTORY ${PROJECT_SOURCE_DIR}
                                    PROPERTIES COMPILE_OPTIONS "-mavx2;-mavx512f;-mavx512bw")
      endif()
    endforeach()
  else()
    list(FILTER sources EXCLUDE REGEX "_avx(2|512)\\.cpp$")
  endif()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# ostrand_programs(dir): each subfolder of dir with a main.cpp is one program named after the
# subfolder, linked against the engine. A program's own library needs go in its CMakeLists.txt.
function(ostrand_programs dir)
  file(GLOB subdirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*)
  foreach(sub ${subdirs})
    if(EXISTS ${sub}/main.cpp)
      get_filename_component(name ${sub} NAME)
      file(GLOB srcs CONFIGURE_DEPENDS ${sub}/*.cpp)
      add_executable(${name} ${srcs})
      target_link_libraries(${name} PRIVATE ostrand_engine)
      if(EXISTS ${sub}/CMakeLists.txt)
        add_subdirectory(${sub})
      endif()
    endif()
  endforeach()
endfunction()

# ostrand_library(name sources...): a static library; a folder with no sources yet still makes one.
function(ostrand_library name)
  set(srcs ${ARGN})
  if(NOT srcs)
    set(empty ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${empty} "")
    set(srcs ${empty})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# ostrand_link_found(target package imported): links `imported` from find_package(package) when the
# package is installed, else leaves the target out of the build. What only the tests, benchmarks
# and tools use is installed by `setup.sh test`, not by `setup.sh run`.
function(ostrand_link_found target package imported)
  find_package(${package} QUIET)
  if(TARGET ${imported})
    target_link_libraries(${target} PRIVATE ${imported})
  else()
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    message(STATUS "${package} is not installed: ${target} is left out (tools/setup.sh test installs it)")
  endif()
endfunction()
