"""The conservative and nearest-cell methods: meshfit against to_grid bit
for bit on every source layout, both against cdo's remapcon and remapnn,
the global mean and constants kept, CF bounds, and the refusals of meshfit
and of the Python layer."""

import pickle
import shutil
import subprocess

import netCDF4
import numpy as np
import pytest
import xarray as xr

import monthgrid._monthgrid as _mg
import monthgrid._targets
import monthgrid.xarray as mgx
from test_meshfit import (LAYOUTS, MESHFIT, MISSING, bits, field_with_holes,
                          needs_meshfit, ramp, read, stored_values,
                          write_monthly)

CDO = shutil.which("cdo")
needs_cdo = pytest.mark.skipif(CDO is None, reason="no cdo")
METHODS = ["conservative", "nearest"]


def target_axes(res):
    """The latitudes and longitudes of meshfit's target `res`."""
    target = monthgrid._targets.target_of(float(res))
    return np.asarray(target.lat), np.asarray(target.lon)


def run_meshfit(tmp_path, source, res, *options):
    """meshfit's status, standard output and output path."""
    output = tmp_path / f"out{res}{''.join(options)}.nc"
    output.unlink(missing_ok=True)
    run = subprocess.run([MESHFIT, *options, res, str(source), "tas",
                          str(output)], capture_output=True, text=True)
    return run.returncode, run.stdout, output


def meshfit(tmp_path, source, res, *options):
    status, out, output = run_meshfit(tmp_path, source, res, *options)
    assert status == 0, out
    return read(output, "tas")


def as_missing(a):
    """A result of to_grid with NaN where meshfit writes -999.0."""
    a = np.array(a, np.float32)
    a[np.isnan(a)] = MISSING
    return a


def write_for_cdo(path, lat, lon, data):
    """A monthly grid file with -999.0 declared and the units that cdo
    needs to know the axes."""
    write_monthly(path, lat, lon, data, missing=True)
    with netCDF4.Dataset(path, "a") as nc:
        nc["lat"].units = "degrees_north"
        nc["lon"].units = "degrees_east"
        nc["time"].units = "days since 2000-01-01"


def add_bounds(path, lat_bnds, lon_bnds, attribute=True):
    with netCDF4.Dataset(path, "a") as nc:
        nc.createDimension("nv", 2)
        for name, values in (("lat", lat_bnds), ("lon", lon_bnds)):
            nc.createVariable(f"{name}_bnds", "f8", (name, "nv"))[:] = values
            if attribute:
                nc[name].bounds = f"{name}_bnds"


def area_mean(lat_edges, lon_edges, values):
    """The area-weighted mean of cells between the given edges."""
    w = np.diff(np.sin(np.radians(lat_edges)))[:, None] * np.diff(
        lon_edges)[None, :]
    return float((w * values.astype(np.float64)).sum() / w.sum())


def edges(centres, low, high):
    mid = (centres[1:] + centres[:-1]) / 2
    return np.concatenate([[low], mid, [high]])


@needs_meshfit
@pytest.mark.parametrize("method", METHODS)
def test_every_layout_gives_the_same_bits_as_to_grid(tmp_path, method):
    # The same data in every layout of a 2.5 degree grid: each layout's
    # output equal to the others', and to to_grid's, NaN for -999.0.
    lat0, lon0 = ramp(72, -88.75, 2.5), ramp(144, 0, 2.5)
    base = field_with_holes(lat0, lon0)
    west = np.roll(base, -72, axis=2)  # column 0 at -180
    layouts = {
        "0": (lat0, lon0, base),
        "-180": (lat0, ramp(144, -180, 2.5), west),
        "seam": (lat0, ramp(145, -180, 2.5),
                 np.concatenate([west, west[:, :, :1]], axis=2)),
        "N -> S": (lat0[::-1], lon0, base[:, ::-1]),
    }
    expected = None
    for name, (lat, lon, data) in layouts.items():
        source = tmp_path / f"{name}.nc"
        write_monthly(source, lat, lon, data, missing=True)
        status, out, output = run_meshfit(tmp_path, source, "0.5",
                                          f"--method={method}")
        assert status == 0, out
        with netCDF4.Dataset(output) as nc:
            assert nc["tas"].missing_value == MISSING
            assert nc["tas"]._FillValue == MISSING
        written = read(output, "tas")
        if expected is None:
            expected = written
            missing = expected == MISSING
            assert missing[0].any() and missing[2].all()
            assert not missing[0].all() and not missing[1].all()
        np.testing.assert_array_equal(bits(written), bits(expected), name)
        with xr.open_dataset(source) as ds:
            result = mgx.to_grid(ds["tas"], 0.5, method=method)
            np.testing.assert_array_equal(bits(as_missing(result)),
                                          bits(expected), name)
        with xr.open_dataset(source, mask_and_scale=False) as ds:
            raw = mgx.to_grid(ds["tas"], 0.5, method=method)
            np.testing.assert_array_equal(bits(raw), bits(expected), name)


@needs_meshfit
@pytest.mark.parametrize("layout", ["-179.75 .. 179.75", "90 .. -90",
                                    "double, uneven, -180 .. 177.1875",
                                    "30 .. 390, the seam twice"])
@pytest.mark.parametrize("res", ["0.5", "1.0"])
def test_to_grid_equals_meshfit_on_other_layouts(tmp_path, layout, res):
    lat, lon, kind = LAYOUTS[layout]
    source = tmp_path / "in.nc"
    write_monthly(source, lat, lon, stored_values(2, lat.size, lon.size),
                  kind, kind)
    with xr.open_dataset(source) as ds:
        for method in METHODS:
            expected = meshfit(tmp_path, source, res, f"--method={method}")
            result = mgx.to_grid(ds["tas"], float(res), method=method)
            np.testing.assert_array_equal(bits(as_missing(result)),
                                          bits(expected), method)


def cdo_grid(path, lat, lon):
    path.write_text(
        f"gridtype = lonlat\nxsize = {lon.size}\nysize = {lat.size}\n"
        f"xfirst = {lon[0]}\nxinc = {lon[1] - lon[0]}\n"
        f"yfirst = {lat[0]}\nyinc = {lat[1] - lat[0]}\n")
    return path


def cdo(tmp_path, operator, grid, source):
    output = tmp_path / f"{operator}.nc"
    subprocess.run([CDO, "-s", "-O", f"{operator},{grid}", str(source),
                    str(output)], check=True)
    return read(output, "tas")


def assert_close(result, reference, rel):
    missing = reference == MISSING
    np.testing.assert_array_equal(result == MISSING, missing)
    np.testing.assert_allclose(result[~missing], reference[~missing],
                               rtol=rel, atol=0)


@needs_meshfit
@needs_cdo
def test_conservative_equals_cdo_remapcon(tmp_path):
    # Up (2.5 onto meshfit's 0.5) and down (0.5 onto r144x72), with
    # -999.0 masks: cdo's default normalisation is the mean of the
    # non-missing area; to_grid gives meshfit's bits.
    lat, lon = ramp(72, -88.75, 2.5), ramp(144, -180, 2.5)
    source = tmp_path / "coarse.nc"
    write_for_cdo(source, lat, lon, field_with_holes(lat, lon))
    written = meshfit(tmp_path, source, "0.5", "--method=conservative")
    half_lat, half_lon = target_axes("0.5")
    grid = cdo_grid(tmp_path / "half.txt", half_lat, half_lon)
    assert_close(written, cdo(tmp_path, "remapcon", grid, source), 1e-5)

    flat, flon = ramp(360, -89.75, 0.5), ramp(720, 0.25, 0.5)
    fine = tmp_path / "fine.nc"
    write_for_cdo(fine, flat, flon, field_with_holes(flat, flon))
    down = meshfit(tmp_path, fine, "r144x72", "--method=conservative")
    assert_close(down, cdo(tmp_path, "remapcon", "r144x72", fine), 1e-5)
    with xr.open_dataset(fine) as ds:
        result = mgx.to_grid(ds["tas"], "r144x72", method="conservative")
        np.testing.assert_array_equal(bits(as_missing(result)), bits(down))
        explicit = mgx.to_grid(ds["tas"], {"lat": lat,
                                           "lon": ramp(144, 0, 2.5)},
                               method="conservative")
        np.testing.assert_array_equal(bits(as_missing(explicit)),
                                      bits(down))


@needs_meshfit
@needs_cdo
def test_nearest_equals_the_containing_cell_and_cdo_remapnn(tmp_path):
    # A land-sea mask of codes 0 .. 4 with missing cells on a 2.5 degree
    # grid from -180 onto 1.0 degree: every target is the code of the cell
    # that holds its point, which is also cdo's nearest centre (no target
    # point lies on a cell edge here; on one, the cell east or north of it
    # is taken).
    lat, lon = ramp(72, -88.75, 2.5), ramp(144, -180, 2.5)
    la, lo = np.meshgrid(lat, lon, indexing="ij")
    codes = (np.floor(2.5 + 2.4 * np.sin(np.radians(3 * lo)) *
                      np.cos(np.radians(2 * la)))).astype(np.float32)
    codes[::7, ::11] = MISSING
    source = tmp_path / "mask.nc"
    write_for_cdo(source, lat, lon, codes[None])
    written = meshfit(tmp_path, source, "1.0", "--method=nearest")[0]
    assert set(np.unique(written)) <= {MISSING, 0, 1, 2, 3, 4}
    tlat, tlon = target_axes("1.0")
    row = np.floor((tlat.astype(np.float64) + 90) / 2.5).astype(int)
    column = np.floor((tlon.astype(np.float64) + 181.25) / 2.5).astype(
        int) % 144
    np.testing.assert_array_equal(written, codes[row][:, column])
    reference = cdo(tmp_path, "remapnn",
                    cdo_grid(tmp_path / "one.txt", tlat, tlon), source)[0]
    np.testing.assert_array_equal(written, reference)


@pytest.mark.parametrize("name, source, target", [
    ("2.5 -> 0.5", 2.5, 0.5),
    ("0.5 -> r144x72", 0.5, 2.5),
    ("1 -> r360x180", 1.0, 1.0),
])
def test_conservative_keeps_the_global_mean_and_constants(name, source,
                                                          target):
    lat = ramp(int(180 / source), -90 + source / 2, source)
    lon = ramp(int(360 / source), -180 + source / 2, source)
    if target == 1.0:  # r360x180: centres at whole degrees of longitude
        tlat, tlon = ramp(180, -89.5, 1.0), ramp(360, 0.0, 1.0)
    else:
        tlat = ramp(int(180 / target), -90 + target / 2, target)
        tlon = ramp(int(360 / target), 0.0, target)
    la, lo = np.meshgrid(lat, lon, indexing="ij")
    values = (280 + 20 * np.cos(np.radians(la)) +
              5 * np.sin(np.radians(3 * lo)) * np.cos(np.radians(la))
              ).astype(np.float32)
    da = xr.DataArray(np.stack([values, np.full_like(values, 273.15)]),
                      coords={"lat": lat, "lon": lon},
                      dims=("time", "lat", "lon"))
    out = mgx.to_grid(da, {"lat": tlat, "lon": tlon}, method="conservative")
    before = area_mean(edges(lat, -90, 90),
                       edges(lon, lon[0] - source / 2, lon[-1] + source / 2),
                       values)
    after = area_mean(edges(tlat, -90, 90),
                      edges(tlon, tlon[0] - target / 2, tlon[-1] + target / 2),
                      out.values[0])
    assert after == pytest.approx(before, rel=1e-6)
    assert (out.values[1] == np.float32(273.15)).all()


@needs_meshfit
@needs_cdo
def test_bounds_are_used_and_checked(tmp_path):
    # Rows of uneven height whose bounds are not halfway between the
    # coordinates: meshfit, to_grid on the Dataset and cdo take the bounds.
    lat, lon = ramp(36, -87.5, 5.0), ramp(72, 0, 5.0)
    lat_b = np.stack([lat - 2.5, lat + 2.5], axis=1)
    lat_b[1:, 0] += 1.0
    lat_b[:-1, 1] += 1.0
    lon_b = np.stack([lon - 2.5, lon + 2.5], axis=1)
    source = tmp_path / "bounded.nc"
    write_for_cdo(source, lat, lon, field_with_holes(lat, lon)[:2])
    add_bounds(source, lat_b, lon_b)
    written = meshfit(tmp_path, source, "0.5", "--method=conservative")
    plain = tmp_path / "plain.nc"
    write_monthly(plain, lat, lon, field_with_holes(lat, lon)[:2],
                  missing=True)
    assert not np.array_equal(
        written, meshfit(tmp_path, plain, "0.5", "--method=conservative"))
    with xr.open_dataset(source) as ds:
        result = mgx.to_grid(ds, 0.5, method="conservative")["tas"]
        np.testing.assert_array_equal(bits(as_missing(result)),
                                      bits(written))
        # A DataArray without its bounds is refused rather than remapped
        # on other cells.
        with pytest.raises(ValueError, match="names the bounds 'lat_bnds'"):
            mgx.to_grid(ds["tas"], 0.5, method="conservative")
    with xr.open_dataset(source, decode_coords="all") as ds:
        result = mgx.to_grid(ds, 0.5, method="conservative")["tas"]
        np.testing.assert_array_equal(bits(as_missing(result)),
                                      bits(written))
        with pytest.raises(ValueError, match="names the bounds 'lat_bnds'"):
            mgx.to_grid(ds["tas"], 0.5, method="conservative")
    half_lat, half_lon = target_axes("0.5")
    grid = cdo_grid(tmp_path / "half.txt", half_lat, half_lon)
    assert_close(written, cdo(tmp_path, "remapcon", grid, source), 1e-5)

    # Bounds found by their name alone, then spoilt ones refused.
    unnamed = tmp_path / "unnamed.nc"
    write_monthly(unnamed, lat, lon, field_with_holes(lat, lon)[:2],
                  missing=True)
    add_bounds(unnamed, lat_b, lon_b, attribute=False)
    np.testing.assert_array_equal(
        meshfit(tmp_path, unnamed, "0.5", "--method=conservative"), written)
    spoilt = lat_b.copy()
    spoilt[10, 1] += 1.0
    for case, change, line in [
            ("overlap", lambda nc: nc["lat_bnds"].__setitem__(
                slice(None), spoilt),
             "Source latitude bounds should be monotone and contiguous"),
            ("absent", lambda nc: setattr(nc["lon"], "bounds", "lon_edges"),
             f'Variable "lon" of {unnamed} names the bounds "lon_edges", '
             f"which the file lacks"),
    ]:
        broken = tmp_path / f"{case}.nc"
        shutil.copy(unnamed, broken)
        with netCDF4.Dataset(broken, "a") as nc:
            change(nc)
        for method in METHODS:
            status, out, output = run_meshfit(tmp_path, broken, "0.5",
                                              f"--method={method}")
            assert (status, out) == (1, f"Regridding {broken}\n" + line.replace(
                str(unnamed), str(broken)) + "\n")
            assert not output.exists()
        # Bilinear works on the points and ignores bounds.
        assert run_meshfit(tmp_path, broken, "0.5")[0] == 0


@needs_meshfit
@pytest.mark.parametrize("options, line", [
    (["--method=cubic"],
     "Method should be one of bilinear, conservative or nearest"),
    (["--method"], "Method should be one of bilinear, conservative or nearest"),
    (["--method=conservative", "--min-coverage=0"],
     "Minimum coverage should be a number above 0 and at most 1"),
    (["--method=conservative", "--min-coverage=1.5"],
     "Minimum coverage should be a number above 0 and at most 1"),
    (["--method=conservative", "--min-coverage=half"],
     "Minimum coverage should be a number above 0 and at most 1"),
    (["--method=conservative", "--missing=fill"],
     "--missing and --no-extrapolate are options of --method=bilinear"),
    (["--no-extrapolate", "--method=nearest"],
     "--missing and --no-extrapolate are options of --method=bilinear"),
    (["--min-coverage=0.5", "--method=nearest"],
     "--min-coverage is an option of --method=conservative"),
    (["--min-coverage=0.5"],
     "--min-coverage is an option of --method=conservative"),
])
def test_meshfit_refuses_options_of_other_methods(tmp_path, options, line):
    lat, lon = ramp(72, -88.75, 2.5), ramp(144, 0, 2.5)
    source = tmp_path / "in.nc"
    write_monthly(source, lat, lon, stored_values(1, lat.size, lon.size))
    status, out, output = run_meshfit(tmp_path, source, "0.5", *options)
    assert (status, out) == (1, line + "\n")
    assert not output.exists()


@needs_meshfit
def test_min_coverage_and_regional_sources(tmp_path):
    # A box of 60 x 40 degrees at 2.5 (cells 30 W .. 30 E, 20 .. 60 N)
    # with bands of missing cells: with --min-coverage=1 only targets
    # wholly under non-missing area give a value; targets beyond the box
    # are missing; to_grid gives the same bits.
    lat, lon = ramp(16, 20 + 1.25, 2.5), ramp(24, -30 + 1.25, 2.5)
    data = stored_values(1, lat.size, lon.size)
    data[0, 4:6, :] = MISSING
    data[0, :, 7] = MISSING
    source = tmp_path / "box.nc"
    write_monthly(source, lat, lon, data, missing=True)
    any_area = meshfit(tmp_path, source, "1.0", "--method=conservative")
    whole = meshfit(tmp_path, source, "1.0", "--method=conservative",
                    "--min-coverage=1")
    near = meshfit(tmp_path, source, "1.0", "--method=nearest")
    tlat, tlon = target_axes("1.0")
    x = np.where(tlon >= 180, tlon - 360, tlon)
    beyond = ((tlat < 19) | (tlat > 61))[:, None] | (
        (x < -31) | (x > 31))[None, :]
    for out in (any_area, whole, near):
        assert (out[0][beyond] == MISSING).all()
        assert (out[0][~beyond] != MISSING).any()
    assert (whole[0] != MISSING).sum() < (any_area[0] != MISSING).sum()
    assert ((whole[0] == MISSING) | (whole[0] == any_area[0])).all()
    with xr.open_dataset(source) as ds:
        for method, kw, expected in [("conservative", {}, any_area),
                                     ("conservative", {"min_coverage": 1},
                                      whole),
                                     ("nearest", {}, near)]:
            result = mgx.to_grid(ds["tas"], 1.0, method=method, **kw)
            np.testing.assert_array_equal(bits(as_missing(result)),
                                          bits(expected))


def test_python_refusals_dask_and_pickles():
    lat, lon = ramp(18, -85, 10.0), ramp(36, 0, 10.0)
    da = xr.DataArray(stored_values(4, lat.size, lon.size),
                      coords={"lat": lat, "lon": lon},
                      dims=("time", "lat", "lon"))
    for kw, message in [
            ({"method": "cubic"}, "Method should be one of"),
            ({"method": "conservative", "missing": "fill"},
             "options of method='bilinear'"),
            ({"method": "nearest", "extrapolate": False},
             "options of method='bilinear'"),
            ({"min_coverage": 0.5}, "option of method='conservative'"),
            ({"method": "nearest", "min_coverage": 0.5},
             "option of method='conservative'"),
            ({"method": "conservative", "min_coverage": 0},
             "Minimum coverage should be"),
            ({"method": "conservative", "min_coverage": True},
             "Minimum coverage should be"),
    ]:
        with pytest.raises(ValueError, match=message):
            mgx.to_grid(da, 1.0, **kw)
    rg = mgx.Regridder(da, 1.0, method="conservative", min_coverage=0.5)
    assert repr(rg) == ("Regridder(18 x 36 onto 180 x 360, "
                        "method='conservative', min_coverage=0.5)")
    eager = rg(da)
    lazy = rg(da.chunk({"time": 1}))
    assert lazy.chunks is not None
    np.testing.assert_array_equal(bits(lazy.values), bits(eager.values))
    again = pickle.loads(pickle.dumps(rg._plan))
    np.testing.assert_array_equal(
        bits(again.regrid(da.values, _mg.MissingMode.propagate, [], -np.inf,
                          np.nan, True, 0.5)), bits(eager.values))


def test_target_bounds_are_used_and_checked():
    # A target Dataset's own bounds: those of its midpoints give the same
    # bits as none, others other values, spoilt ones the target's refusal.
    lat, lon = ramp(18, -85, 10.0), ramp(36, 0, 10.0)
    da = xr.DataArray(stored_values(1, lat.size, lon.size),
                      coords={"lat": lat, "lon": lon},
                      dims=("time", "lat", "lon"))
    tlat, tlon = ramp(36, -87.5, 5.0), ramp(72, 2.5, 5.0)
    plain = mgx.to_grid(da, {"lat": tlat, "lon": tlon},
                        method="conservative")

    def target(lat_bnds):
        return xr.Dataset(
            {"lat_bnds": (("lat", "nv"), lat_bnds),
             "lon_bnds": (("lon", "nv"),
                          np.stack([tlon - 2.5, tlon + 2.5], axis=1))},
            coords={"lat": tlat, "lon": tlon})

    halfway = np.stack([tlat - 2.5, tlat + 2.5], axis=1)
    same = mgx.to_grid(da, target(halfway), method="conservative")
    np.testing.assert_array_equal(bits(same), bits(plain))
    shifted = halfway.copy()
    shifted[1:, 0] += 1.0
    shifted[:-1, 1] += 1.0
    other = mgx.to_grid(da, target(shifted), method="conservative")
    assert not np.array_equal(other.values, plain.values)
    shifted[3, 1] += 1.0
    with pytest.raises(ValueError, match="^Target latitude bounds should be "
                                         "monotone and contiguous$"):
        mgx.to_grid(da, target(shifted), method="conservative")


# Regional boxes as grid descriptions: (first longitude, step, columns),
# across 0, across 180, from -180, from 350, and one within a single
# source column of the 2.5 degree sources. No target point lies on an edge
# of a source cell, where the nearest cell and the nearest centre part.
BOXES = {
    "across 0": (-30.0, 0.5, 141),
    "across 180": (150.0, 1.0, 61),
    "from -180": (-180.0, 1.0, 40),
    "from 350": (350.0, 0.5, 41),
    "within one column": (0.3, 0.25, 4),
}
BOX_SOURCES = ["0 .. 357.5", "-180 .. 177.5", "-180 .. 180, the seam twice"]
# cdo's name of each method, and how close its values must be: relative
# for conservative, units in the last place for bilinear, equal for
# nearest.
PEERS = {"conservative": "remapcon", "bilinear": "remapbil",
         "nearest": "remapnn"}


def box_description(path, first, step, columns):
    path.write_text(f"gridtype = lonlat\nxsize = {columns}\nysize = 29\n"
                    f"xfirst = {first}\nxinc = {step}\n"
                    "yfirst = 30.2\nyinc = 1.5\n")
    return path


@needs_meshfit
@needs_cdo
@pytest.mark.parametrize("box", sorted(BOXES))
@pytest.mark.parametrize("layout", BOX_SOURCES)
def test_regional_boxes_across_meridians_equal_cdo(tmp_path, box, layout):
    # Every column of the box, the outer ones too, against cdo; to_grid
    # gives meshfit's bits; a constant field stays exactly that constant.
    lat, lon, _ = LAYOUTS[layout]
    la, lo = np.meshgrid(lat, lon, indexing="ij")
    field = (280 + 20 * np.cos(np.radians(la)) * np.sin(np.radians(lo)) +
             5 * np.sin(np.radians(3 * lo))).astype(np.float32)
    source = tmp_path / "in.nc"
    write_for_cdo(source, lat, lon, np.stack([field,
                                             np.full_like(field, 273.15)]))
    grid = box_description(tmp_path / "box.txt", *BOXES[box])
    # cdo counts the area of a repeated seam column twice: it is given the
    # source without it, which meshfit drops.
    peer = source
    if lon[-1] - lon[0] == 360:
        peer = tmp_path / "peer.nc"
        write_for_cdo(peer, lat, lon[:-1], np.stack(
            [field[:, :-1], np.full_like(field[:, :-1], 273.15)]))
    for method in PEERS:
        output = tmp_path / f"{method}.nc"
        run = subprocess.run([MESHFIT, f"--method={method}", str(grid),
                              str(source), "tas", str(output)],
                             capture_output=True, text=True)
        assert run.returncode == 0, run.stdout
        written = read(output, "tas")
        reference = cdo(tmp_path, PEERS[method], grid, peer)
        assert (written != MISSING).all(), method
        if method == "conservative":
            assert_close(written, reference, 1e-5)
        elif method == "bilinear":
            ulp = np.spacing(np.maximum(np.abs(written), np.abs(reference)))
            assert (np.abs(written - reference) <= 2 * ulp).all(), method
        else:
            np.testing.assert_array_equal(written, reference)
        if method != "bilinear":
            assert (written[1] == np.float32(273.15)).all(), method
        with xr.open_dataset(source) as ds:
            result = mgx.to_grid(ds["tas"], str(grid), method=method)
            np.testing.assert_array_equal(bits(as_missing(result)),
                                          bits(written), method)
