# Warnings and sanitizers shared by every target of the project. The library's own targets take
# them through zorvan_use_options, so that nothing of them reaches a game's compile or link line.
add_library(zorvan_options INTERFACE)
target_compile_options(zorvan_options INTERFACE -Wall -Wextra)
if(ZORVAN_SANITIZE AND ZORVAN_TSAN)
  message(FATAL_ERROR "ZORVAN_SANITIZE and ZORVAN_TSAN exclude each other")
endif()
if(ZORVAN_SANITIZE)
  set(_zorvan_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(zorvan_options INTERFACE ${_zorvan_san})
  target_link_options(zorvan_options INTERFACE ${_zorvan_san})
endif()
if(ZORVAN_TSAN)
  set(_zorvan_tsan -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(zorvan_options INTERFACE ${_zorvan_tsan})
  target_link_options(zorvan_options INTERFACE ${_zorvan_tsan})
endif()
# libFuzzer's coverage in every target, so the fuzz targets share the sanitizer build; the
# fuzzer's own main is linked into the fuzz targets only (fuzz/CMakeLists.txt).
if(ZORVAN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZORVAN_FUZZ needs clang")
  endif()
  target_compile_options(zorvan_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# lld where the toolchain has it: the test programs are large, and the default linker spends far
# longer on them than on compiling.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ZORVAN_HAVE_LLD)
if(ZORVAN_HAVE_LLD)
  target_link_options(zorvan_options INTERFACE -fuse-ld=lld)
endif()

# zorvan_precompile(<target> [REUSE_FROM <other>] | <header>...): with ZORVAN_PCH, the target's
# sources start from a precompiled form of the headers nearly all of them include (the JSON
# library alone is most of a typical file's compile time). Off by default: a compiler cache does
# better, and changing every compile command would empty it.
function(zorvan_precompile target)
  if(NOT ZORVAN_PCH)
    return()
  endif()
  if(ARGV1 STREQUAL "REUSE_FROM")
    target_precompile_headers(${target} REUSE_FROM ${ARGV2})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()
set(ZORVAN_PCH_HEADERS <nlohmann/json.hpp> <functional> <map> <memory> <mutex> <optional> <string> <vector>)

# Collects the sources of a folder tree; new files are picked up at the next build.
function(zorvan_glob_sources out)
  set(_files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND _files ${_found})
  endforeach()
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

# The project's options on one of the library's targets, as its own (PRIVATE) settings: linked as an
# interface library they would travel with a static library's link interface into every consumer.
function(zorvan_use_options target)
  target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:zorvan_options,INTERFACE_COMPILE_OPTIONS>)
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "SHARED_LIBRARY")
    target_link_options(${target} PRIVATE $<TARGET_PROPERTY:zorvan_options,INTERFACE_LINK_OPTIONS>)
  endif()
endfunction()
