# Writes the CDL of a smooth field on the 2.5 degree grid (144 x 72 cells,
# longitudes 0 .. 357.5, latitudes -88.75 .. 88.75), two records, with a
# land-like mask of -999.0 cells (about a third of the globe, a little more
# in the second record). With -v declare=1 the data variable declares
# missing_value -999.0, as a peer needs it to see the mask.
BEGIN {
  pi = 3.14159265358979
  nlat = 72; nlon = 144; nt = 2
  print "netcdf field {"
  print "dimensions:"
  print "\tlat = " nlat " ;\n\tlon = " nlon " ;\n\ttime = UNLIMITED ;"
  print "variables:"
  print "\tfloat lat(lat) ;\n\t\tlat:units = \"degrees_north\" ;"
  print "\tfloat lon(lon) ;\n\t\tlon:units = \"degrees_east\" ;"
  print "\tint time(time) ;"
  print "\tfloat tmp(time, lat, lon) ;"
  if (declare) print "\t\ttmp:missing_value = -999.f ;"
  print "data:"
  printf " lat = "
  for (j = 0; j < nlat; j++)
    printf "%s%s", -88.75 + 2.5 * j, (j < nlat - 1 ? ", " : " ;\n")
  printf " lon = "
  for (i = 0; i < nlon; i++)
    printf "%s%s", 2.5 * i, (i < nlon - 1 ? ", " : " ;\n")
  print " time = 1, 2 ;"
  printf " tmp = "
  n = 0
  for (t = 0; t < nt; t++)
    for (j = 0; j < nlat; j++)
      for (i = 0; i < nlon; i++) {
        y = (-88.75 + 2.5 * j) * pi / 180
        x = 2.5 * i * pi / 180
        land = sin(2 * x + 1) * cos(3 * y) + 0.4 * sin(5 * x - 2 * y) + \
               0.2 * cos(7 * y)
        v = land > 0.25 + 0.1 * t ? -999 : \
            15 + 12 * cos(y) * sin(x + t) + 3 * cos(2 * y)
        n++
        printf "%.6f%s", v, (n < nt * nlat * nlon ? ", " : " ;\n")
      }
  print "}"
}
