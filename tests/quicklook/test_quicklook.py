"""scripts/quicklook.py on a small monthly grid file: the PNG it writes and
its refusals. Run by CTest with /usr/bin/python3, which has matplotlib and
netCDF4."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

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


if __name__ == "__main__":
    unittest.main()
