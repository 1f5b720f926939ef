# `cmake --install`: the public headers, the library, its resource bundle, the emulator (for a
# game's own tests) and a package config, so that a game's project says
#   find_package(Zorvan 1.54 REQUIRED)
#   target_link_libraries(game PRIVATE Zorvan::zorvan)
include(CMakePackageConfigHelpers)

set(ZORVAN_CONFIG_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Zorvan)
# A shared library finds the bundle beside itself; a static one is copied into the game's binary,
# which finds it beside that binary, so the game copies it from here (zorvan_copy_resource_bundle).
if(ZORVAN_SHARED)
  set(ZORVAN_BUNDLE_DESTINATION ${CMAKE_INSTALL_LIBDIR})
else()
  set(ZORVAN_BUNDLE_DESTINATION ${CMAKE_INSTALL_DATADIR}/zorvan)
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zorvan DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# A static library needs the platform layer's archive beside it; a shared one holds it.
set(_zorvan_installed zorvan)
if(NOT ZORVAN_SHARED)
  list(APPEND _zorvan_installed zorvan_platform)
endif()
install(TARGETS ${_zorvan_installed} EXPORT ZorvanTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
get_target_property(_zorvan_bundle zorvan ZORVAN_RESOURCE_BUNDLE)
install(DIRECTORY ${_zorvan_bundle} DESTINATION ${ZORVAN_BUNDLE_DESTINATION})
if(TARGET zorvan-emulator)
  install(TARGETS zorvan-emulator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/tools/emulator/zorvan-emulator.example.json DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT ZorvanTargets NAMESPACE Zorvan:: DESTINATION ${ZORVAN_CONFIG_DESTINATION})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZorvanConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZorvanConfig.cmake
  INSTALL_DESTINATION ${ZORVAN_CONFIG_DESTINATION}
  PATH_VARS ZORVAN_BUNDLE_DESTINATION)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZorvanConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZorvanConfig.cmake ${PROJECT_BINARY_DIR}/ZorvanConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/ZorvanResourceBundle.cmake
        DESTINATION ${ZORVAN_CONFIG_DESTINATION})
