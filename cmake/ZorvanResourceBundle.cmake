# zorvan_copy_resource_bundle(<target>): puts the library's resource bundle (string tables,
# images, fonts) beside the target's binary after each build. A library linked statically looks
# for "Zorvan_Zorvan.bundle" beside the binary that holds it, unless ZORVAN_RESOURCE_BUNDLE names
# another place. The bundle's place is the property ZORVAN_RESOURCE_BUNDLE of Zorvan::zorvan.
function(zorvan_copy_resource_bundle target)
  get_target_property(_bundle Zorvan::zorvan ZORVAN_RESOURCE_BUNDLE)
  if(NOT _bundle)
    message(FATAL_ERROR "Zorvan::zorvan does not say where its resource bundle is")
  endif()
  if(TARGET zorvan_resources)
    add_dependencies(${target} zorvan_resources)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${_bundle} $<TARGET_FILE_DIR:${target}>/Zorvan_Zorvan.bundle
    VERBATIM)
endfunction()
