// Resamples a 2 x 2 global grid and fills a gap with the installed grid
// library alone, without any file code.
#include <monthgrid/array.h>

#include <cstdio>

int main() {
  const float src_lon[] = {0.0f, 180.0f};
  const float src_lat[] = {-45.0f, 45.0f};
  Array src(2, 2, -999.0f);
  src.rows[1][0] = 90.0f;
  src.rows[1][1] = 270.0f;
  src.copy_row(1, 0);

  // 90 lies between the two columns; 315 in the wrap-around cell.
  const float dst_lon[] = {90.0f, 315.0f};
  const float dst_lat[] = {0.0f};
  Array dst(2, 1, -999.0f);
  Array::regrid_circular_x(src, src_lon, src_lat, dst, dst_lon, dst_lat,
                           360.0f);

  // The missing middle cell takes the value on its right.
  Array row(3, 1, -999.0f);
  row.rows[0][0] = 1.0f;
  row.rows[0][2] = 3.0f;
  row.fix_missing();
  std::printf("%g %g %g\n", static_cast<double>(dst.rows[0][0]),
              static_cast<double>(dst.rows[0][1]),
              static_cast<double>(row.rows[0][1]));
  return 0;
}
