# What `cmake --install` puts under the prefix: the tools in bin/, the grid
# library and the file code in lib/ with their public headers in
# include/monthgrid/, the CMake package that exports them as monthgrid::grid
# and monthgrid::gridfile, and the man pages.
include(CMakePackageConfigHelpers)

set(MONTHGRID_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/monthgrid")

install(TARGETS ${MONTHGRID_TOOLS} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# Installed as libmonthgrid.a: a plain "grid" would be too common a name in a
# shared lib/ directory. The imported target is monthgrid::grid. The file
# code carries its one name everywhere: folder, target, namespace, archive
# libgridfile.a and imported target monthgrid::gridfile.
set_target_properties(grid PROPERTIES OUTPUT_NAME monthgrid EXPORT_NAME grid)
if(ENABLE_SANITIZERS)
  # A library built with the sanitizers needs their run-time libraries in
  # every program that links it.
  target_link_options(grid INTERFACE
    $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
endif()
# Two export sets, one per component of the package, so that a consumer of
# the grid library alone never loads the file code's netCDF dependency.
install(TARGETS grid EXPORT monthgridGridTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The ending layer under which the file code ends a run early travels with
# it, as libmonthgrid_ending.a.
set_target_properties(ending PROPERTIES OUTPUT_NAME monthgrid_ending)
install(TARGETS ending gridfile EXPORT monthgridFileTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The headers keep their layer's folder under include/monthgrid/, where
# their includes of one another ("grid/array.h") find them; a consumer
# writes <monthgrid/array.h>, a header of one line beside them.
set(MONTHGRID_PUBLIC_HEADERS grid/array.h grid/global_grid.h
    grid/longitude_circle.h
    grid/regrid_missing.h grid/target_grid.h grid/cell_edges.h
    grid/conservative.h grid/nearest_cell.h grid/cell_remap.h grid/cf_names.h
    grid/climatology.h grid/fold.h
    gridfile/gridfile.h gridfile/header_checks.h)
foreach(header IN LISTS MONTHGRID_PUBLIC_HEADERS)
  get_filename_component(layer "${header}" DIRECTORY)
  get_filename_component(name "${header}" NAME)
  install(FILES "${header}"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/monthgrid/${layer}")
  set(forward "${CMAKE_CURRENT_BINARY_DIR}/include/monthgrid/${name}")
  file(WRITE "${forward}.new" "#include \"${header}\"\n")
  configure_file("${forward}.new" "${forward}" COPYONLY)
  install(FILES "${forward}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/monthgrid")
endforeach()

install(EXPORT monthgridGridTargets NAMESPACE monthgrid::
  DESTINATION "${MONTHGRID_PACKAGE_DIR}")
install(EXPORT monthgridFileTargets NAMESPACE monthgrid::
  DESTINATION "${MONTHGRID_PACKAGE_DIR}")
configure_package_config_file(cmake/monthgridConfig.cmake.in
  "${CMAKE_CURRENT_BINARY_DIR}/monthgridConfig.cmake"
  INSTALL_DESTINATION "${MONTHGRID_PACKAGE_DIR}")
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(
  "${CMAKE_CURRENT_BINARY_DIR}/monthgridConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion)
# The file code's link interface names NetCDF::LegacyCxx, which only this
# find module defines, so it travels with the package.
install(FILES
  "${CMAKE_CURRENT_BINARY_DIR}/monthgridConfig.cmake"
  "${CMAKE_CURRENT_BINARY_DIR}/monthgridConfigVersion.cmake"
  cmake/FindNetCDFLegacyCxx.cmake
  DESTINATION "${MONTHGRID_PACKAGE_DIR}")

foreach(tool IN LISTS MONTHGRID_TOOLS)
  install(FILES docs/man/${tool}.1 DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endforeach()
