// Resamples a 2 x 2 global grid with the installed grid library, and uses a
// check of the file layer so that the netCDF libraries are linked as well.
#include <monthgrid/array.h>
#include <monthgrid/gridfile.h>

#include <cstdio>

int main() {
  const float src_lon[] = {0.0f, 180.0f};
  const float src_lat[] = {-45.0f, 45.0f};
  Array src(2, 2, gridfile::MISSING);
  src.rows[0][0] = 0.0f;
  src.rows[0][1] = 180.0f;
  src.rows[1][0] = 90.0f;
  src.rows[1][1] = 270.0f;
  src.copy_row(1, 0);  // both rows now 90, 270

  // 90 lies between the two columns; 315 in the wrap-around cell between
  // the column at 180 and the first column taken again at 360.
  const float dst_lon[] = {90.0f, 315.0f};
  const float dst_lat[] = {0.0f};
  Array dst(2, 1, gridfile::MISSING);
  Array::regrid_circular_x(src, src_lon, src_lat, dst, dst_lon, dst_lat,
                           360.0f);
  std::printf("%g %g %g\n", static_cast<double>(dst.rows[0][0]),
              static_cast<double>(dst.rows[0][1]),
              static_cast<double>(dst.missing));
  std::printf("fits %d %d\n", gridfile::fits_containers(720, 360, 12),
              gridfile::fits_containers(65536, 65536, 12));
  return 0;
}
