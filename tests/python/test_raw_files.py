"""Files as they come from elsewhere (raw/*.cdl, made with ncgen): axes named
otherwise, declared missing values of -1e34, NaN, a packed short and byte,
double data, netCDF-4 string attributes, fields with levels or without time
(a topography over (lat, lon), an ocean atlas over (depth, lat, lon), a
reanalysis over (time, plev, lat, lon)). Each goes through each tool in one
command, and the values agree with cdo run on the same raw file: remapbil,
remapcon and remapnn within 1e-5 relative (inside the source rows, the
same missing cells), ymonadd bit for bit; capfield clamps the stored values
and leaves the declared missing cells as they are, byte for byte; to_grid
on the file as xarray opens it gives the bits that meshfit writes."""

import os
import pathlib
import shutil
import subprocess

import netCDF4
import numpy as np
import pytest
import xarray as xr

import monthgrid.xarray as mgx
from test_meshfit import MESHFIT, MISSING, bits, needs_meshfit, read

ANOMFOLD = os.environ.get("MONTHGRID_ANOMFOLD")
CAPFIELD = os.environ.get("MONTHGRID_CAPFIELD")
CDO = shutil.which("cdo")
HERE = pathlib.Path(__file__).parent
GRID = HERE.parents[1] / "docs" / "grids" / "meshfit_1.0.txt"
needs_tools = pytest.mark.skipif(
    None in (MESHFIT, ANOMFOLD, CAPFIELD, CDO, shutil.which("ncgen")),
    reason="the tools, cdo or ncgen are not there")

LAT = -85.0 + 10 * np.arange(18)
LON = 2.5 + 10 * np.arange(36)


def cdl_list(values, fmt):
    return ", ".join(fmt.format(v) for v in np.ravel(values))


def field(records, shift=0.0):
    """A smooth field over (time, LAT, LON) and a land mask."""
    t, la, lo = np.meshgrid(np.arange(records), np.radians(LAT),
                            np.radians(LON), indexing="ij")
    values = (15 + 12 * np.cos(la) + 3 * np.sin(2 * lo + 0.5 * t)
              + 0.7 * t + shift)
    land = (np.sin(3 * lo) * np.cos(2 * la) > 0.45) | (
        (t == 1) & (np.abs(la - 0.3) < 0.1))
    return values, land


def months(records):
    """Mid-month days from 2001-01-01, a standard calendar."""
    starts = np.array([0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334,
                       365])
    return np.array([365 * (k // 12) + (starts[k % 12] + starts[k % 12 + 1])
                     / 2 for k in range(records)])


def make(tmp_path, name, data, out=None):
    """The fixture raw/<name>.cdl with `data` (the CDL lines after "data:")
    written by ncgen into <out or name>.nc."""
    header = (HERE / "raw" / f"{name}.cdl").read_text()
    cdl = tmp_path / f"{out or name}.cdl"
    cdl.write_text(header + data + "\n}\n")
    path = tmp_path / f"{out or name}.nc"
    kind = "nc4" if name.startswith("reanalysis") else "classic"
    subprocess.run(["ncgen", "-k", kind, "-o", str(path), str(cdl)],
                   check=True)
    return path


def ocean_atlas(tmp_path, records=2, shift=0.0, out=None):
    values, land = field(records, shift)
    sst = np.where(land, -1e34, values).astype(np.float32)
    data = (f" TIME = {cdl_list(months(records), '{:g}')} ;\n"
            f" YAX1 = {cdl_list(LAT, '{:g}')} ;\n"
            f" XAX1 = {cdl_list(LON, '{:g}')} ;\n"
            f" SST = {cdl_list(sst, '{!r}')} ;")
    return make(tmp_path, "ocean_atlas", data, out), "SST", sst


def reanalysis(tmp_path):
    values, land = field(2)
    # North to south: the rows reversed.
    values, land = values[:, ::-1] + 260, land[:, ::-1]
    scale, offset = 0.00152587890625, 265.5
    packed = np.round((values - offset) / scale).astype(np.int16)
    packed[land] = -32767
    data = (f" valid_time = 978307200, 980985600 ;\n"
            f" latitude = {cdl_list(LAT[::-1], '{:g}')} ;\n"
            f" longitude = {cdl_list(LON, '{:g}')} ;\n"
            f" t2m = {cdl_list(packed, '{:d}')} ;")
    return make(tmp_path, "reanalysis", data), "t2m", packed


def model_double(tmp_path):
    values, land = field(2)
    tas = np.where(land, np.nan, values + 270)
    data = (f" time = 0, 744 ;\n y = {cdl_list(LAT, '{:g}')} ;\n"
            f" x = {cdl_list(LON, '{:g}')} ;\n"
            " tas = " + ", ".join("NaN" if np.isnan(v) else repr(float(v))
                                  for v in tas.ravel()) + " ;")
    return make(tmp_path, "model_double", data), "tas", tas


def classes(tmp_path):
    values, land = field(2)
    cls = np.floor(values / 5).astype(np.int8)
    cls[land] = -127
    data = (" time = 0, 31 ;\n"
            f" latitude = {cdl_list(LAT, '{:g}')} ;\n"
            f" LON180 = {cdl_list(LON - 180, '{:g}')} ;\n"
            f" cls = {cdl_list(cls, '{:d}')} ;")
    return make(tmp_path, "classes", data), "cls", cls


DEPTHS = np.array([5.0, 50.0, 500.0])
PLEV = np.array([100000.0, 85000.0, 50000.0])


def level_field(records, levels, shift=0.0):
    """A smooth field over (time, level, LAT, LON) that cools with the
    level, and the cells under the ground (or the sea floor), more of them
    at each level."""
    values, _ = field(records, shift)
    values = values[:, None] - 4.0 * np.arange(levels)[None, :, None, None]
    t, k, la, lo = np.meshgrid(np.arange(records), np.arange(levels),
                               np.radians(LAT), np.radians(LON),
                               indexing="ij")
    ground = (np.sin(3 * lo) * np.cos(2 * la) > 0.6 - 0.15 * k) | (
        (t == 1) & (np.abs(la - 0.3) < 0.1))
    return values, ground


def topography(tmp_path):
    _, la, lo = np.meshgrid([0], np.radians(LAT), np.radians(LON),
                            indexing="ij")
    z = (2000 * np.cos(la) * np.sin(2 * lo) - 500)[0].astype(np.float32)
    data = (f" lat = {cdl_list(LAT, '{:g}')} ;\n"
            f" lon = {cdl_list(LON, '{:g}')} ;\n"
            f" elevation = {cdl_list(z, '{!r}')} ;")
    return make(tmp_path, "topography", data), "elevation", z


def ocean_depths(tmp_path):
    values, ground = level_field(1, len(DEPTHS))
    temp = np.where(ground, -1e34, values)[0].astype(np.float32)
    bounds = [0, 10, 10, 100, 100, 1000]
    data = (f" DEPTH = {cdl_list(DEPTHS, '{:g}')} ;\n"
            f" DEPTH_bnds = {cdl_list(bounds, '{:g}')} ;\n"
            f" YAX1 = {cdl_list(LAT, '{:g}')} ;\n"
            f" XAX1 = {cdl_list(LON, '{:g}')} ;\n"
            f" TEMP = {cdl_list(temp, '{!r}')} ;")
    return make(tmp_path, "ocean_depths", data), "TEMP", temp


def reanalysis_levels(tmp_path, records=2, shift=0.0, out=None):
    values, ground = level_field(records, len(PLEV), shift)
    # North to south: the rows reversed.
    values, ground = values[:, :, ::-1] + 260, ground[:, :, ::-1]
    ta = np.where(ground, 1e20, values).astype(np.float32)
    data = (f" valid_time = {cdl_list(months(records), '{:g}')} ;\n"
            f" plev = {cdl_list(PLEV, '{:g}')} ;\n"
            f" latitude = {cdl_list(LAT[::-1], '{:g}')} ;\n"
            f" longitude = {cdl_list(LON, '{:g}')} ;\n"
            f" ta = {cdl_list(ta, '{!r}')} ;")
    return make(tmp_path, "reanalysis_levels", data, out), "ta", ta


RAW = {"ocean atlas": ocean_atlas, "reanalysis": reanalysis,
       "model double": model_double, "classes": classes,
       "topography": topography, "ocean depths": ocean_depths,
       "reanalysis levels": reanalysis_levels}
# meshfit's method (and missing mode) and cdo's operator.
METHODS = {"bilinear": (["--missing=propagate"], "remapbil"),
           "conservative": (["--method=conservative"], "remapcon"),
           "nearest": (["--method=nearest"], "remapnn")}


def run(*args):
    done = subprocess.run([str(a) for a in args], capture_output=True,
                          text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    return done


def for_cdo(source):
    """The raw file, or for coordinates that only their standard_name names
    (which cdo does not read) a copy that gives their units."""
    if source.stem != "model_double":
        return source
    copy = source.with_name("for_cdo.nc")
    run("ncatted", "-O", "-a", "units,y,c,c,degrees_north", "-a",
        "units,x,c,c,degrees_east", source, copy)
    return copy


def cdo_values(path, var):
    """cdo's values with MISSING in its missing cells."""
    with netCDF4.Dataset(path) as nc:
        v = nc[var]
        v.set_auto_maskandscale(False)
        values = np.array(v[:], np.float64)
        fills = [v.getncattr(a) for a in ("_FillValue", "missing_value")
                 if a in v.ncattrs()]
    values[np.isin(values, fills) | np.isnan(values)] = MISSING
    return values


@needs_tools
@pytest.mark.parametrize("method", sorted(METHODS))
@pytest.mark.parametrize("form", sorted(RAW))
def test_meshfit_agrees_with_cdo_on_the_raw_file(tmp_path, form, method):
    source, var, _ = RAW[form](tmp_path)
    options, operator = METHODS[method]
    out = tmp_path / "meshfit.nc"
    assert run(MESHFIT, *options, "1.0", source, var, out).stdout == \
        f"Regridding {source}\n"
    mine = read(out, var).astype(np.float64)
    run(CDO, "-s", "-b", "F64", f"{operator},{GRID}", for_cdo(source),
        tmp_path / "cdo.nc")
    theirs = cdo_values(tmp_path / "cdo.nc", var)
    assert mine.shape == theirs.shape
    if method == "bilinear":
        # Beyond the outermost source rows meshfit extrapolates, cdo not.
        with netCDF4.Dataset(out) as nc:
            inside = np.flatnonzero(np.abs(nc["lat"][:]) <= 85)
        mine, theirs = mine.take(inside, -2), theirs.take(inside, -2)
    np.testing.assert_array_equal(mine == MISSING, theirs == MISSING)
    kept = mine != MISSING
    assert kept.sum() > 0.5 * kept.size
    np.testing.assert_allclose(mine[kept], theirs[kept], rtol=1e-5, atol=0)


@needs_tools
def test_anomfold_equals_cdo_ymonadd_bit_for_bit(tmp_path):
    base, var, _ = ocean_atlas(tmp_path, 12, out="base")
    anom, _, _ = ocean_atlas(tmp_path, 24, shift=-15.0, out="anom")
    run(ANOMFOLD, base, anom, var, tmp_path / "mine.nc")
    run(CDO, "-s", "ymonadd", anom, base, tmp_path / "cdo.nc")
    mine = read(tmp_path / "mine.nc", var)
    theirs = cdo_values(tmp_path / "cdo.nc", var).astype(np.float32)
    assert (mine == MISSING).any()
    np.testing.assert_array_equal(bits(mine), bits(theirs))


@needs_tools
def test_meshfit_writes_the_source_dimensions_in_their_order(tmp_path):
    want = {"topography": ((), ("lat", "lon")),
            "ocean depths": (("DEPTH",), ("DEPTH", "lat", "lon")),
            "reanalysis levels": (("time", "plev"),
                                  ("time", "plev", "lat", "lon"))}
    for form, (extra, dims) in want.items():
        source, var, _ = RAW[form](tmp_path)
        out = tmp_path / "meshfit.nc"
        run(MESHFIT, "1.0", source, var, out)
        with netCDF4.Dataset(out) as nc, netCDF4.Dataset(source) as src:
            assert nc[var].dimensions == dims, form
            assert ("time" in nc.variables) == ("time" in extra), form
            for level in set(extra) - {"time"}:
                # The coordinate variable with its values and attributes,
                # but the bounds, which the output does not have.
                np.testing.assert_array_equal(nc[level][:], src[level][:])
                kept = {a: src[level].getncattr(a)
                        for a in src[level].ncattrs() if a != "bounds"}
                assert {a: nc[level].getncattr(a)
                        for a in nc[level].ncattrs()} == kept


@needs_tools
def test_anomfold_with_levels_equals_cdo_ymonadd_bit_for_bit(tmp_path):
    base, var, _ = reanalysis_levels(tmp_path, 12, out="base")
    anom, _, _ = reanalysis_levels(tmp_path, 24, shift=-15.0, out="anom")
    run(ANOMFOLD, base, anom, var, tmp_path / "mine.nc")
    run(CDO, "-s", "ymonadd", anom, base, tmp_path / "cdo.nc")
    mine = read(tmp_path / "mine.nc", var)
    theirs = cdo_values(tmp_path / "cdo.nc", var).astype(np.float32)
    assert mine.shape == (24, len(PLEV), len(LAT), len(LON))
    assert (mine == MISSING).any()
    np.testing.assert_array_equal(bits(mine), bits(theirs))


@needs_tools
@pytest.mark.parametrize("form", ["topography", "ocean depths",
                                  "reanalysis levels"])
def test_capfield_clamps_fields_with_levels_or_without_time(tmp_path, form):
    path, var, stored = RAW[form](tmp_path)
    missing = np.isin(stored, np.float32([-1e34, 1e20]))
    bound = np.median(stored[~missing])
    run(CAPFIELD, path, var, "min", repr(float(bound)))
    want = np.where(missing, stored, np.maximum(stored, bound))
    assert (want != stored).any()
    with netCDF4.Dataset(path) as nc:
        nc.set_auto_maskandscale(False)
        clamped = nc[var][:]
    np.testing.assert_array_equal(bits(clamped), bits(want))
    if form != "reanalysis levels":
        # The classic file byte for byte as written with those values.
        (tmp_path / "expected").mkdir()
        expected, _, _ = RAW[form](tmp_path / "expected")
        with netCDF4.Dataset(expected, "a") as nc:
            nc[var].set_auto_maskandscale(False)
            nc[var][:] = want
        assert path.read_bytes() == expected.read_bytes()


@needs_tools
def test_capfield_clamps_the_stored_values_and_spares_the_land(tmp_path):
    path, var, sst = ocean_atlas(tmp_path)
    run(CAPFIELD, path, var, "min", "20")
    # The same file written with the clamped values: land stays -1e34.
    land = sst == np.float32(-1e34)
    want = np.where(land, sst, np.maximum(sst, np.float32(20)))
    assert land.any() and (want != sst).any()
    expected, _, _ = ocean_atlas(tmp_path, out="expected")
    with netCDF4.Dataset(expected, "a") as nc:
        nc[var].set_auto_maskandscale(False)
        nc[var][:] = want
    assert path.read_bytes() == expected.read_bytes()


@needs_tools
def test_capfield_refuses_packed_data_with_one_line(tmp_path):
    path, var, _ = reanalysis(tmp_path)
    before = path.read_bytes()
    done = subprocess.run([CAPFIELD, str(path), var, "max", "300"],
                          capture_output=True, text=True)
    assert done.returncode == 1
    assert done.stdout == (
        f'Variable "t2m" of {path} is stored as short, packed with '
        f"scale_factor and add_offset: capfield clamps only unpacked float "
        f"and double variables in place\n")
    assert path.read_bytes() == before


@needs_meshfit
@pytest.mark.parametrize("method", sorted(METHODS))
@pytest.mark.parametrize("form", sorted(RAW))
def test_to_grid_on_the_raw_file_gives_meshfits_bits(tmp_path, form,
                                                     method):
    source, var, _ = RAW[form](tmp_path)
    options, _ = METHODS[method]
    out = tmp_path / "meshfit.nc"
    run(MESHFIT, *options, "1.0", source, var, out)
    written = read(out, var)
    with xr.open_dataset(source) as ds:
        result = np.array(mgx.to_grid(ds[var], 1.0, method=method),
                          np.float32)
    missing = np.isnan(result)
    np.testing.assert_array_equal(missing, written == MISSING)
    if form == "reanalysis":
        # xarray may unpack in single precision.
        spacing = np.spacing(np.abs(written[~missing]))
        assert np.all(np.abs(result[~missing] - written[~missing])
                      <= 2 * spacing)
    else:
        np.testing.assert_array_equal(bits(result[~missing]),
                                      bits(written[~missing]))
