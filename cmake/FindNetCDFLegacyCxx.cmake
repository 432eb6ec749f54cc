# Finds the netCDF C library and its legacy C++ class interface (netcdfcpp.h),
# which ships no CMake configuration of its own.
#
# Defines the imported target NetCDF::LegacyCxx.
find_path(NetCDFLegacyCxx_INCLUDE_DIR netcdfcpp.h)
find_path(NetCDF_C_INCLUDE_DIR netcdf.h)
find_library(NetCDFLegacyCxx_LIBRARY NAMES netcdf_c++)
find_library(NetCDF_C_LIBRARY NAMES netcdf)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(NetCDFLegacyCxx
  REQUIRED_VARS NetCDFLegacyCxx_LIBRARY NetCDF_C_LIBRARY
                NetCDFLegacyCxx_INCLUDE_DIR NetCDF_C_INCLUDE_DIR)

if(NetCDFLegacyCxx_FOUND AND NOT TARGET NetCDF::LegacyCxx)
  add_library(NetCDF::C UNKNOWN IMPORTED)
  set_target_properties(NetCDF::C PROPERTIES
    IMPORTED_LOCATION "${NetCDF_C_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${NetCDF_C_INCLUDE_DIR}")
  add_library(NetCDF::LegacyCxx UNKNOWN IMPORTED)
  set_target_properties(NetCDF::LegacyCxx PROPERTIES
    IMPORTED_LOCATION "${NetCDFLegacyCxx_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${NetCDFLegacyCxx_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES NetCDF::C)
endif()
mark_as_advanced(NetCDFLegacyCxx_INCLUDE_DIR NetCDF_C_INCLUDE_DIR
                 NetCDFLegacyCxx_LIBRARY NetCDF_C_LIBRARY)
