#!/usr/bin/env bash
# Tries the recipes of docs/files.md for bringing files from elsewhere into the
# monthly grid layout ("Bringing your files into the layout"): each case
# makes a file shaped like one from the wild from a CDL fixture beside this
# script (ncgen), runs the recipe's NCO and CDO commands on it as the guide
# writes them (none where the tools take the file as it is), then runs the
# tools on the result and checks what they give.
#
# Usage: run.sh <case> <anomfold> <meshfit> <capfield> <source directory>
set -euo pipefail
case=$1
anomfold=$(realpath "$2")
meshfit=$(realpath "$3")
capfield=$(realpath "$4")
src=$(realpath "$5")
here=$src/tests/recipes

for tool in ncgen ncdump ncks ncap2 ncpdq ncwa ncecat ncatted cdo; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed (scripts/test.sh installs nco and cdo)"
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# shellcheck source=../support/checks.sh
source "$src/tests/support/checks.sh"

# Makes <name>.nc from the fixture <name>.cdl, in the classic format unless
# a format (ncgen -k) is given.
make_input() {
  ncgen -k "${2:-classic}" -o "$1.nc" "$here/$1.cdl"
}

# Runs a tool, which must end with status 0, print exactly `expected` on
# standard output and nothing on standard error but meshfit's notes: its
# count of the missing cells that it blended (the recipes' files have missing
# cells) and of the target rows beyond the source's rows that it
# extrapolated (their grids are small).
run_tool() {
  local expected=$1
  shift
  local status=0
  "$@" >out.txt 2>err.txt || status=$?
  [ "$status" -eq 0 ] || bad "$* ended with status $status: $(cat out.txt err.txt)"
  [ "$(cat out.txt)" = "$expected" ] || bad "$* printed '$(cat out.txt)', not '$expected'"
  grep -v -e '^meshfit: [0-9]* of [0-9]* source cells hold -999.0 and were blended' \
    -e "^meshfit: target rows extrapolated beyond the source's outermost latitudes" \
    err.txt >err_other.txt || true
  [ ! -s err_other.txt ] || bad "$* wrote on standard error: $(cat err_other.txt)"
}

# The attribute line `var:att = ...` of the header of `file`, trimmed.
attribute() {
  ncdump -h "$3" | sed -n "s/^[[:space:]]*$1:$2 = \(.*\) ;\$/\1/p"
}

case $case in
  reanalysis)
    # The guide's main recipe, command by command, on a netCDF-4 download
    # of packed shorts over (valid_time, plev, latitude, longitude) that
    # starts in August: the tools take every level as it is; only the start
    # in January is cut for anomfold.
    make_input era nc4
    mv era.nc in.nc
    ncks -O -d valid_time,5, in.nc anom.nc
    # January 2001 to December 2001 at 1000 and 850 hPa: 0.25 K a month
    # more on every cell, rows from north to south; one cell of January at
    # 850 hPa is missing.
    expected=$(awk 'BEGIN {
      for (t = 5; t < 17; t++)
        for (p = 0; p < 2; p++)
          for (j = 0; j < 3; j++)
            for (i = 0; i < 2; i++)
              print (t == 5 && p == 1 && j == 0 && i == 1) ? "_" : 250 + 20 * p + 10 * j + i + 0.25 * t
    }')
    # The file is both base and anomalies: every sum is twice the value.
    run_tool "Applying anomalies for air" "$anomfold" anom.nc anom.nc air sum.nc
    same "sums of anom.nc with itself" \
      "$(awk '{ print $1 == "_" ? "_" : 2 * $1 }' <<<"$expected")" \
      "$(values air sum.nc)"
    run_tool "Regridding anom.nc" "$meshfit" 1.0 anom.nc air regridded.nc
    same "levels of regridded.nc" "$(values plev anom.nc)" "$(values plev regridded.nc)"
    same "plev units of regridded.nc" '"hPa"' "$(attribute plev units regridded.nc)"
    [[ $(ncdump -h regridded.nc) == *"float air(time, plev, lat, lon)"* ]] ||
      bad "air of regridded.nc is not over (time, plev, lat, lon)"
    # --keep-time keeps the download's own time axis.
    run_tool "Applying anomalies for air" "$anomfold" --keep-time anom.nc \
      anom.nc air kept.nc
    same "time of kept.nc" "$(values valid_time anom.nc)" "$(values time kept.nc)"
    same "time units of kept.nc" '"seconds since 1970-01-01"' \
      "$(attribute time units kept.nc)"
    # Starting in August, --by-date gives each record its own month.
    run_tool "Applying anomalies for air" "$anomfold" --by-date anom.nc \
      in.nc air by_date.nc
    # August 2000 (250 in its first cell at 1000 hPa, 270 at 850 hPa) gets
    # the base's August 2001 (253, 273).
    same "first sums of by_date.nc" "503 543" \
      "$(values air by_date.nc | sed -n '1p;7p' | paste -sd ' ')"
    ;;

  missing)
    # The three ways of declaring missing cells: "missing_value" alone (a
    # sea-ice series over hlat, hlon), "_FillValue" alone, and both. Each
    # goes through capfield as it is, which must spare the missing cells
    # (a missing value of 1e36, 1e20 or -32767 was clamped like data), and
    # through anomfold and meshfit, which must keep them missing.
    for fixture in missing_value:ice:1e+36 fill_value:tas:_ both_values:pr:_; do
      IFS=: read -r name var marker <<<"$fixture"
      make_input "$name"
      values "$var" "$name.nc" >before.txt
      run_tool "" "$capfield" "$name.nc" "$var" max 3
      same "$var of $name.nc, clamped" \
        "$(awk -v m="$marker" '{ print ($1 == m) ? $1 : ($1 > 3 ? 3 : $1) }' before.txt)" \
        "$(values "$var" "$name.nc")"
      # Without extrapolation, every value lies within the clamped ones.
      run_tool "Regridding $name.nc" "$meshfit" --missing=propagate \
        --no-extrapolate 1.0 "$name.nc" "$var" "$name-regridded.nc"
      values "$var" "$name-regridded.nc" |
        awk '$1 != "_" && ($1 < 0 || $1 > 3) { bad = 1 } END { exit bad }' ||
        bad "meshfit took a missing cell of $name.nc as data"
    done
    ;;

  names)
    # Coordinate variables "lat" and "lon" over the dimensions "latitude"
    # and "longitude": taken as they are.
    make_input names
    run_tool "Regridding names.nc" "$meshfit" 1.0 names.nc z out.nc
    # The field is its latitude, which the regridding reproduces in every
    # cell of every record.
    same "z of out.nc" \
      "$(for t in 1 2; do values lat out.nc | awk '{ for (i = 0; i < 360; i++) print }'; done)" \
      "$(values z out.nc)"
    # The input's time axis put back on an output ("What may surprise").
    ncks -O -C -x -v time out.nc dated.nc && ncks -A -v time names.nc dated.nc
    same "time of dated.nc" "$(values time names.nc)" "$(values time dated.nc)"
    same "time units of dated.nc" '"hours since 2000-01-01"' \
      "$(attribute time units dated.nc)"
    ;;

  two_dimensional)
    # A land-sea mask with no time axis, stored as bytes: meshfit takes it
    # as it is and writes a field without time. For anomfold, which adds
    # series, the README's two commands give it a record dimension "time"
    # with one record and a "time" variable, which meshfit reads as one
    # record.
    make_input mask
    run_tool "Regridding mask.nc" "$meshfit" --method=nearest 1.0 mask.nc lsm out.nc
    header=$(ncdump -h out.nc)
    [[ $header == *"float lsm(lat, lon)"* ]] || bad "lsm of out.nc is not over (lat, lon)"
    [[ $header != *time* ]] || bad "out.nc has a time axis"
    same "classes of out.nc" "0 1 2 3 4" \
      "$(values lsm out.nc | sort -un | paste -sd ' ')"
    ncecat -O -u time mask.nc step1.nc
    ncap2 -O -s 'time[time]=1' step1.nc mask3d.nc
    run_tool "Regridding mask3d.nc" "$meshfit" 1.0 mask3d.nc lsm out3d.nc
    same "records of out3d.nc" "1" "$(values time out3d.nc)"
    same "lsm of mask3d.nc" "$(values lsm mask.nc)" "$(values lsm mask3d.nc)"
    ;;

  members)
    # An ensemble over (time, member, plev, lat, lon), one dimension more
    # than the tools take: the README's two commands keep one member.
    make_input members
    ncks -O -d member,1 members.nc step.nc
    ncwa -O -a member step.nc member1.nc
    run_tool "Regridding member1.nc" "$meshfit" --method=nearest 1.0 member1.nc ta out.nc
    [[ $(ncdump -h out.nc) == *"float ta(time, plev, lat, lon)"* ]] ||
      bad "ta of out.nc is not over (time, plev, lat, lon)"
    # Member 1 holds 100 + the level index at every cell of every record.
    same "values of out.nc" "100 101" "$(values ta out.nc | sort -un | paste -sd ' ')"
    ;;

  seam)
    # A climatology on 30 .. 390, its seam meridian stored twice. meshfit
    # takes it as it is; for anomfold, whose inputs must share one grid, the
    # seam column is dropped and the longitudes moved into 0 .. 360.
    make_input seam
    make_input seam_anom
    ncks -O -d lon,0,-2 seam.nc step1.nc
    cdo -s sellonlatbox,0,360,-90,90 step1.nc base.nc
    same "lon of base.nc" "$(values lon seam_anom.nc)" "$(values lon base.nc)"
    run_tool "Applying anomalies for sst" "$anomfold" base.nc seam_anom.nc sst out.nc
    # Month m at longitude x: 100 m + x / 10, plus the anomaly of 0.5.
    same "sst of out.nc" \
      "$(awk 'BEGIN { for (m = 0; m < 12; m++) for (j = 0; j < 2; j++)
                        for (x = 10; x < 360; x += 20) print 100 * m + x / 10 + 0.5 }')" \
      "$(values sst out.nc)"
    run_tool "Regridding seam.nc" "$meshfit" 1.0 seam.nc sst as_stored.nc
    run_tool "Regridding base.nc" "$meshfit" 1.0 base.nc sst moved.nc
    cmp as_stored.nc moved.nc || bad "meshfit gives other bytes for the moved grid"
    ;;

  north_south_from_180)
    # A base stored from north to south with longitudes from -180 against
    # anomalies in the layout's order: anomfold refuses the pair as it is;
    # the guide's two commands bring the base into the anomalies' order.
    make_input base_north_180
    make_input anom_south_0
    status=0
    out=$("$anomfold" base_north_180.nc anom_south_0.nc tas refused.nc) || status=$?
    same "anomfold on the base as stored" \
      "1 Base file base_north_180.nc and anomaly file anom_south_0.nc have different lat values (60 and -60 at index 0)" \
      "$status $out"
    ncpdq -O -a -lat base_north_180.nc step1.nc
    cdo -s -f nc sellonlatbox,0,360,-90,90 step1.nc base.nc
    run_tool "Applying anomalies for tas" "$anomfold" base.nc anom_south_0.nc tas out.nc
    # Month m at latitude y and longitude x: 1000 m + 10 (y / 30 + 2) +
    # x / 90 + 0.5; cell (0, 0, 90) of the first month is missing.
    same "tas of out.nc" \
      "$(awk 'BEGIN { for (m = 0; m < 12; m++) for (y = -60; y <= 60; y += 60)
                        for (x = 0; x < 360; x += 90)
                          print (m == 0 && y == 0 && x == 90) ? "_" : 1000 * m + 10 * (y / 30 + 2) + x / 90 + 0.5 }')" \
      "$(values tas out.nc)"
    ;;

  packed)
    # Packed shorts with a packed missing value, taken as they are: meshfit
    # unpacks them and keeps the missing cells missing; capfield, which
    # cannot clamp packed values in place exactly, refuses them.
    make_input packed
    run_tool "Regridding packed.nc" "$meshfit" --missing=propagate \
      --no-extrapolate 0.5 packed.nc t2m out.nc
    values t2m out.nc |
      awk '$1 == "_" { gap = 1 } $1 != "_" && ($1 < 240 || $1 > 263) { bad = 1 }
           END { exit bad || !gap }' ||
      bad "meshfit on packed.nc: values beyond the unpacked ones, or no missing cell"
    status=0
    out=$("$capfield" packed.nc t2m min 245) || status=$?
    same "capfield on packed.nc" \
      "1 Variable \"t2m\" of packed.nc is stored as short, packed with scale_factor and add_offset: capfield clamps only unpacked float and double variables in place" \
      "$status $out"
    ;;

  dimension_order)
    # The data variable over (lat, lon, time), reordered by ncpdq.
    make_input order
    ncpdq -O -a time,lat,lon order.nc reordered.nc
    run_tool "Regridding reordered.nc" "$meshfit" 1.0 reordered.nc z out.nc
    same "z of out.nc" \
      "$(for t in 1 2; do values lat out.nc | awk '{ for (i = 0; i < 360; i++) print }'; done)" \
      "$(values z out.nc)"
    ;;

  layout_differences)
    # A fixed "time" dimension, double latitudes, int longitudes, a float
    # time axis and global attributes: every tool takes the file as it is
    # and gives what it gives for the same values in the layout itself.
    make_input loose
    sed -e 's/^netcdf loose/netcdf strict/' -e 's/time = 12 ;/time = UNLIMITED ;/' \
      -e 's/double lat(lat)/float lat(lat)/' -e 's/int lon(lon)/float lon(lon)/' \
      -e 's/float time(time)/int time(time)/' -e '/units = "days/d' \
      -e '/^\t\t:/d' -e '/global attributes/d' \
      -e 's/^ time = .*/ time = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 ;/' \
      "$here/loose.cdl" >strict.cdl
    ncgen -k classic -o strict.nc strict.cdl
    for form in loose strict; do
      run_tool "Applying anomalies for tas" "$anomfold" $form.nc $form.nc tas $form-sum.nc
      run_tool "Regridding $form.nc" "$meshfit" 0.5 $form.nc tas $form-half.nc
      cp $form.nc $form-capped.nc
      run_tool "" "$capfield" $form-capped.nc tas max 500
    done
    cmp loose-sum.nc strict-sum.nc || bad "anomfold gives other bytes for loose.nc"
    cmp loose-half.nc strict-half.nc || bad "meshfit gives other bytes for loose.nc"
    same "tas of loose-capped.nc" "$(values tas strict-capped.nc)" \
      "$(values tas loose-capped.nc)"
    ;;

  cdo_grids)
    # The grid descriptions in docs/grids describe meshfit's target grids
    # exactly, and within the source's latitudes cdo remapbil onto them
    # agrees with meshfit to within rounding.
    make_input coarse
    for res in 0.5 1.0; do
      run_tool "Regridding coarse.nc" "$meshfit" $res coarse.nc z mine.nc
      cdo -s -f nc "remapbil,$src/docs/grids/meshfit_$res.txt" coarse.nc cdo.nc
      for axis in lat lon; do
        same "$axis of the $res grid" "$(values $axis mine.nc)" "$(values $axis cdo.nc)"
      done
      # The comparison of docs/comparing.md: the range of the differences, here only
      # between the outermost source rows (-75 .. 75).
      cdo -s infon -sub -sellonlatbox,0,360,-75,75 mine.nc \
        -sellonlatbox,0,360,-75,75 cdo.nc >infon.txt
      # Its second line ends in ": <minimum> <mean> <maximum> : z".
      awk -F: 'NR == 2 { split($(NF - 1), r, " "); found = 1
                         if (r[1] < -1e-5 || r[3] > 1e-5) exit 1 }
               END { exit !found }' infon.txt ||
        bad "cdo remapbil differs from meshfit $res: $(cat infon.txt)"
    done
    ;;

  cdo_comparison)
    # The comparison of docs/comparing.md with CDO on a file that CDO does not take as
    # it is: coordinates without units, a valid_range that the data leave,
    # another variable on another grid. The ncatted line and -selname bring
    # it to the agreement of cdo_grids.
    make_input bare_axes
    run_tool "Regridding bare_axes.nc" "$meshfit" 1.0 bare_axes.nc z mine.nc
    if cdo -s -f nc remapbil,"$src/docs/grids/meshfit_1.0.txt" bare_axes.nc \
      cdo.nc >/dev/null 2>&1; then
      bad "cdo remapbil took the whole file with a variable on another grid"
    fi
    ncatted -O -a units,lat,c,c,degrees_north -a units,lon,c,c,degrees_east \
      -a valid_range,z,d,, bare_axes.nc for_cdo.nc
    cdo -s -f nc remapbil,"$src/docs/grids/meshfit_1.0.txt" -selname,z \
      for_cdo.nc cdo.nc
    cdo -s infon -sub -sellonlatbox,0,360,-75,75 mine.nc \
      -sellonlatbox,0,360,-75,75 cdo.nc >infon.txt
    awk -F: 'NR == 2 { split($(NF - 1), r, " "); found = 1
                       if (r[1] < -1e-5 || r[3] > 1e-5) exit 1 }
             END { exit !found }' infon.txt ||
      bad "cdo remapbil differs from meshfit: $(cat infon.txt)"
    ;;

  base_from_series)
    # A base climatology built by cdo ymonmean from a series whose time axis
    # CDO cannot read (the tools' own 1 .. N): without settaxis CDO writes a
    # single record, which anomfold refuses; with it, the twelve months.
    make_input series
    cdo -s ymonmean series.nc undated_base.nc
    status=0
    out=$("$anomfold" undated_base.nc series.nc z refused.nc) || status=$?
    same "anomfold on the undated base" \
      "1 Applying anomalies for z
Base file undated_base.nc holds 1 record of z; the base climatology needs 12" \
      "$status $out"
    cdo -s settaxis,2000-01-15,00:00:00,1mon series.nc dated.nc
    cdo -s ymonmean dated.nc base.nc
    run_tool "Applying anomalies for z" "$anomfold" base.nc series.nc z out.nc
    # Base month m, cell k: m + k + 6, the mean of the two years; plus the
    # series itself.
    same "z of out.nc" \
      "$(awk 'BEGIN { for (t = 0; t < 24; t++) for (k = 0; k < 6; k++)
                        print 2 * (t % 12 + k) + 6 + (t >= 12 ? 12 : 0) }')" \
      "$(values z out.nc)"
    ;;

  bounded)
    # Ice fractions whose rows stop at -77.4: the extrapolation south of it
    # leaves 0 .. 1, and clamping the output brings it back.
    make_input ice_fraction
    run_tool "Regridding ice_fraction.nc" "$meshfit" 1.0 ice_fraction.nc ice out.nc
    values ice out.nc | awk '$1 < 0 || $1 > 1 { beyond = 1 } END { exit !beyond }' ||
      bad "the extrapolated ice fractions stay within 0 .. 1: nothing to clamp"
    cp out.nc unclamped.nc
    run_tool "" "$capfield" out.nc ice min 0
    run_tool "" "$capfield" out.nc ice max 1
    paste <(values ice unclamped.nc) <(values ice out.nc) | awk '
      { want = $1 < 0 ? 0 : ($1 > 1 ? 1 : $1) }
      $2 != want { print "cell " NR ": " $1 " became " $2; wrong = 1 }
      END { exit wrong }' || bad "clamped ice fractions"
    ;;

  *)
    echo "unknown case $case"
    exit 2
    ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "$case: the recipe works"
