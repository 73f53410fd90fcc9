# The kit's example solutions, which judge --verify tries by default. judge
# finds them from its own folder, so they sit at the same place relative to
# bin/ in the build tree as in an installed kit.
set(KIT_SOLUTIONS_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/partcount-kit/solutions)
file(RELATIVE_PATH KIT_SOLUTIONS_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${KIT_SOLUTIONS_INSTALL_DIR})
set(kit_solutions_source ${PROJECT_SOURCE_DIR}/solutions)
set(kit_solutions_build ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${KIT_SOLUTIONS_FROM_BIN})

file(GLOB_RECURSE kit_solution_files CONFIGURE_DEPENDS RELATIVE ${kit_solutions_source} ${kit_solutions_source}/*)
set(kit_solution_copies)
foreach(file IN LISTS kit_solution_files)
  add_custom_command(OUTPUT ${kit_solutions_build}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${kit_solutions_source}/${file} ${kit_solutions_build}/${file}
    DEPENDS ${kit_solutions_source}/${file} VERBATIM)
  list(APPEND kit_solution_copies ${kit_solutions_build}/${file})
endforeach()
add_custom_target(kit_solutions ALL DEPENDS ${kit_solution_copies})
install(DIRECTORY ${kit_solutions_source}/ DESTINATION ${KIT_SOLUTIONS_INSTALL_DIR} USE_SOURCE_PERMISSIONS)
