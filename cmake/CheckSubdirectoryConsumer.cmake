# Configures the tiny game as a game's own project that adds this checkout with add_subdirectory
# and sets no language standard, compiles its main.cpp, and fails when that compile lacks C++20 or
# sees the library's private folders, when the project's own compiler or linker options reach the
# game, or when the emulator, tests or benchmarks come along; then configures it once more with the
# shared library and fails unless that has a versioned name.
# Run as: cmake -DSOURCE_DIR=<checkout> -DBINARY_DIR=<scratch folder> -DCXX=<compiler> -P CheckSubdirectoryConsumer.cmake
get_filename_component(SOURCE_DIR ${SOURCE_DIR} ABSOLUTE)

# A fresh configure of the tiny game over this checkout, with the extra cache settings given.
function(configure_tiny_game)
  file(REMOVE_RECURSE ${BINARY_DIR})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/tiny-game -B ${BINARY_DIR} -G Ninja -DCMAKE_BUILD_TYPE=Debug
            -DZORVAN_SOURCE_DIR=${SOURCE_DIR} -DCMAKE_CXX_COMPILER=${CXX} ${ARGN}
    RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
  if(_result)
    message(FATAL_ERROR "The tiny game's project did not configure (${ARGN}):\n${_output}")
  endif()
endfunction()

configure_tiny_game(-DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target CMakeFiles/tiny-game.dir/main.cpp.o
  RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
if(_result)
  message(FATAL_ERROR "The tiny game's main.cpp did not compile:\n${_output}")
endif()

file(READ ${BINARY_DIR}/compile_commands.json _commands)
string(JSON _count LENGTH ${_commands})
math(EXPR _last "${_count} - 1")
set(_command "")
foreach(_i RANGE ${_last})
  string(JSON _file GET ${_commands} ${_i} file)
  if(_file MATCHES "tiny-game/main.cpp$")
    string(JSON _command GET ${_commands} ${_i} command)
  endif()
endforeach()
if(NOT _command MATCHES "-std=(c|gnu)\\+\\+20")
  message(FATAL_ERROR "The tiny game was compiled without C++20: ${_command}")
endif()
if(_command MATCHES "${SOURCE_DIR}/src[ /]" OR _command MATCHES "${SOURCE_DIR}/src$")
  message(FATAL_ERROR "The tiny game sees the library's private folders: ${_command}")
endif()
if(_command MATCHES "-Wextra|-fsanitize")
  message(FATAL_ERROR "The library's own compile options reach the game: ${_command}")
endif()

# The game's link line, and what the game's build holds of ours.
file(READ ${BINARY_DIR}/build.ninja _ninja)
string(REGEX MATCH "build tiny-game: CXX_EXECUTABLE_LINKER[^\n]*\n([ ]+[^\n]*\n)*" _link "${_ninja}")
if(NOT _link)
  message(FATAL_ERROR "No link step of the tiny game in its build")
endif()
if(_link MATCHES "fuse-ld")
  message(FATAL_ERROR "The library's linker choice reaches the game's link: ${_link}")
endif()
foreach(_ours IN ITEMS zorvan-emulator zorvan_emulator zorvan_tests_ zorvan_bench_ zorvan-demo)
  if(_ninja MATCHES "${_ours}")
    message(FATAL_ERROR "A game's add_subdirectory builds ${_ours}")
  endif()
endforeach()

configure_tiny_game(-DZORVAN_SHARED=ON)
file(READ ${BINARY_DIR}/build.ninja _ninja)
if(NOT _ninja MATCHES "SONAME = libzorvan\\.so\\.1\n")
  message(FATAL_ERROR "The shared library has no versioned name (libzorvan.so.1)")
endif()
file(REMOVE_RECURSE ${BINARY_DIR})
message(STATUS "The tiny game compiled with C++20 from the library's usage requirements alone")
