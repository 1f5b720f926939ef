# Warnings and sanitizers shared by every target of the project.
add_library(zorvan_options INTERFACE)
target_compile_options(zorvan_options INTERFACE -Wall -Wextra)
if(ZORVAN_SANITIZE)
  set(_zorvan_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(zorvan_options INTERFACE ${_zorvan_san})
  target_link_options(zorvan_options INTERFACE ${_zorvan_san})
endif()

# Collects the sources of a folder tree; new files are picked up at the next build.
function(zorvan_glob_sources out)
  set(_files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND _files ${_found})
  endforeach()
  set(${out} ${_files} PARENT_SCOPE)
endfunction()
