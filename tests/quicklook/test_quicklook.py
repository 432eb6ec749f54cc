"""scripts/quicklook.py on a small monthly grid file: the PNG it writes and
its refusals. Run by CTest with /usr/bin/python3, which has matplotlib and
netCDF4."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

import matplotlib.image
import matplotlib.pyplot as plt
import netCDF4
import numpy as np

SCRIPT = os.environ["QUICKLOOK"]


def png_size(path):
    """Width and height from the PNG's header chunk."""
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def write_fixture(path):
    """Three records on a 4 x 8 global grid with units and missing cells."""
    with netCDF4.Dataset(path, "w", format="NETCDF3_CLASSIC") as nc:
        nc.createDimension("lat", 4)
        nc.createDimension("lon", 8)
        nc.createDimension("time", None)
        lat = nc.createVariable("lat", "f4", ("lat",))
        lon = nc.createVariable("lon", "f4", ("lon",))
        lat.units = "degrees_north"
        lon.units = "degrees_east"
        lat[:] = [-67.5, -22.5, 22.5, 67.5]
        lon[:] = np.arange(8) * 45.0
        tas = nc.createVariable("tas", "f4", ("time", "lat", "lon"))
        tas.units = "degC"
        data = np.arange(3 * 4 * 8, dtype=np.float32).reshape(3, 4, 8)
        data[:, 0, :3] = -999.0
        tas[:] = data


def write_grid(path, name, dtype, values, **attributes):
    """A two-dimensional variable on a 4 x 8 global grid, with attributes."""
    with netCDF4.Dataset(path, "w", format="NETCDF3_CLASSIC") as nc:
        nc.createDimension("lat", 4)
        nc.createDimension("lon", 8)
        lat = nc.createVariable("lat", "f4", ("lat",))
        lon = nc.createVariable("lon", "f4", ("lon",))
        lat[:] = [-67.5, -22.5, 22.5, 67.5]
        lon[:] = np.arange(8) * 45.0
        fill = attributes.pop("_FillValue", None)
        var = nc.createVariable(name, dtype, ("lat", "lon"), fill_value=fill)
        var.set_auto_maskandscale(False)
        for key, value in attributes.items():
            var.setncattr(key, value)
        var[:] = np.asarray(values).reshape(4, 8)


def colour_areas(path, least=5000):
    """The colours (0..255 RGB) that cover at least `least` pixels of a PNG,
    with their pixel counts."""
    rgb = np.round(matplotlib.image.imread(path)[..., :3] * 255).astype(int)
    colours, counts = np.unique(rgb.reshape(-1, 3), axis=0, return_counts=True)
    return {tuple(c): n for c, n in zip(colours, counts) if n >= least}


def viridis(positions):
    """The viridis colours at the given positions (0..1), as 0..255 RGB."""
    rgba = plt.get_cmap("viridis")(np.asarray(positions, dtype=float))
    return [tuple(int(v) for v in np.round(c[:3] * 255)) for c in rgba]


def near(a, b):
    return all(abs(x - y) <= 1 for x, y in zip(a, b))


WHITE = (255, 255, 255)
BLACK = (0, 0, 0)  # frames and text
GREY = (128, 128, 128)


class Quicklook(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.nc = os.path.join(self.dir.name, "in.nc")
        write_fixture(self.nc)

    def tearDown(self):
        self.dir.cleanup()

    def run_script(self, *args):
        return subprocess.run([sys.executable, SCRIPT, *args],
                              capture_output=True, text=True)

    def test_writes_a_png_of_the_size_asked_for(self):
        cases = [
            (["tas", "2", "-o", "map.png", "--size", "900x450"], "map.png",
             (900, 450)),
            (["tas", "-o", "big.png", "--size", "1601x803"], "big.png",
             (1601, 803)),
            # Without -o and --size: next to the file, at least 800 x 400.
            (["tas", "1"], "in_tas_1.png", (1200, 600)),
        ]
        for args, name, size in cases:
            with self.subTest(args=args):
                out = os.path.join(self.dir.name, name)
                args = [a if a != name else out for a in args]
                r = self.run_script(self.nc, *args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stdout, out + "\n")
                self.assertEqual(png_size(out), size)

    def test_refuses_what_it_cannot_draw(self):
        out = os.path.join(self.dir.name, "none.png")
        cases = [
            (["tas", "3"], "record 3 is not in 0..2"),
            (["pr"], "has no variable pr"),
            (["lat"], "lat has 1 dimensions, not 2 or 3"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = self.run_script(self.nc, *args, "-o", out)
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(out))


    def draw(self, path, var):
        out = os.path.join(self.dir.name, "map.png")
        r = self.run_script(path, var, "-o", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        return colour_areas(out)

    def test_categories_get_one_colour_each_over_their_full_range(self):
        # A land-sea mask: categories 0 to 4 stored as bytes, one of each at
        # least, most of them 0 and 1 so that a range cut to the bulk would
        # leave 3 and 4 out.
        mask = [0] * 14 + [1] * 12 + [2, 2, 3, 3, 4, 4]
        path = os.path.join(self.dir.name, "mask.nc")
        write_grid(path, "lsm", "i1", mask)
        areas = self.draw(path, "lsm")
        # Map and colour bar show exactly five colours, evenly from the
        # colour map's ends: one per category, 4 in the top colour.
        expected = viridis(np.linspace(0, 1, 5))
        drawn = [c for c in areas if c not in (WHITE, BLACK)]
        for colour in expected:
            self.assertTrue(any(near(colour, c) for c in drawn),
                            f"no area of {colour} in {sorted(areas)}")
        for colour in drawn:
            self.assertTrue(any(near(colour, c) for c in expected),
                            f"an area of {colour}, not one of {expected}")

    def test_declared_missing_values_are_grey(self):
        # A float field of 10 to 20 whose four cells of 1e20 the variable
        # declares missing, in either attribute, and one cell of -999.0.
        values = np.linspace(10, 20, 32, dtype=np.float32)
        values[:4] = 1e20
        values[4] = -999.0
        for attribute in ("_FillValue", "missing_value"):
            with self.subTest(attribute=attribute):
                path = os.path.join(self.dir.name, f"{attribute}.nc")
                write_grid(path, "tos", "f4", values,
                           **{attribute: np.float32(1e20)})
                areas = self.draw(path, "tos")
                grey = sum(n for c, n in areas.items() if near(c, GREY))
                # Five of the 32 cells of the map area (about 1100 x 540
                # pixels) are grey.
                self.assertGreater(grey, 5 / 32 * 0.8 * 1000 * 500)
                # The colours span the other cells: the least and the
                # greatest value take the colour map's two ends.
                low, high = viridis([0.0, 1.0])
                for colour in (low, high):
                    self.assertTrue(any(near(colour, c) for c in areas),
                                    f"no area of {colour}")


if __name__ == "__main__":
    unittest.main()
