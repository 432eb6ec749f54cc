"""Files as they come from elsewhere (raw/*.cdl, made with ncgen): axes named
otherwise, declared missing values of -1e34, NaN, a packed short and byte,
double data, netCDF-4 string attributes. Each goes through each tool in one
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
    kind = "nc4" if name == "reanalysis" else "classic"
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


RAW = {"ocean atlas": ocean_atlas, "reanalysis": reanalysis,
       "model double": model_double, "classes": classes}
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
        fill = v.getncattr("_FillValue") if "_FillValue" in v.ncattrs() else \
            v.getncattr("missing_value")
    values[(values == fill) | np.isnan(values)] = MISSING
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
    if method == "bilinear":
        # Beyond the outermost source rows meshfit extrapolates, cdo not.
        with netCDF4.Dataset(out) as nc:
            inside = np.abs(nc["lat"][:]) <= 85
        mine, theirs = mine[:, inside], theirs[:, inside]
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
