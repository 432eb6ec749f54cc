// Writing a record of meshfit's target grid a band of rows at a time.
// Stands on: the grid library, the file code, the netCDF legacy C++ interface.
#include "tools/meshfit/band_rows.h"

#include <algorithm>
#include <cstddef>
#include <functional>

#include "grid/array.h"
#include "grid/global_grid.h"
#include "gridfile/gridfile.h"

bool write_in_bands(NcVar* out, long record, const GlobalGridPlan& plan,
                    const std::function<void(Array& band, int first)>& regrid) {
  const int nlon = plan.target_nlon();
  const int nlat = plan.target_nlat();
  const int band_rows = static_cast<int>(
      std::min<long>(nlat, std::max<long>(1, BAND_CELLS / std::max(nlon, 1))));
  for (int first = 0; first < nlat; first += band_rows) {
    Array band(nlon, std::min(band_rows, nlat - first), 0.0f);
    regrid(band, first);
    plan.put_back_columns(band);
    for (int m = 0; m < band.ny; ++m) {
      const long row = plan.target_row[static_cast<std::size_t>(first + m)];
      if (!gridfile::write_row(out, record, row, nlon, band.rows[m]))
        return false;
    }
  }
  return true;
}

bool write_target_record(NcVar* out, long record, const GlobalGridPlan& plan,
                         const Array& source, const RegridOptions& options) {
  // The filled source of --missing=fill, made once for all bands.
  Array filled(options.missing == MissingMode::fill ? source.nx : 0,
               options.missing == MissingMode::fill ? source.ny : 0,
               options.missing_value);
  const bool fill = plan.fill_source(source, filled, options);
  return write_in_bands(out, record, plan, [&](Array& band, int first) {
    plan.regrid_rows(source, fill ? &filled : nullptr, band, first, options);
  });
}
