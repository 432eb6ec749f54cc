"""The monthgrid grid library over numpy arrays.

Conventions shared by every function:

- A grid is an array whose last two axes are (rows, columns), that is
  (y, x): on a geographic grid the rows run along latitude and the columns
  along longitude. Any leading axes (time, levels, ensemble members) are
  taken slice by slice, so a (1200, 72, 144) series regrids in one call.
- Coordinates are one-dimensional, one value per column (x) or row (y),
  converted to float32. Source coordinates must be strictly ascending.
- Every function returns a new array and never changes its arguments. The
  values are bit for bit those of the grid library's C++ operation on the
  same single-precision inputs.
- Only ``fix_missing`` knows a missing value; the regridding functions
  blend or copy any value, -999.0 included, like any other.
- Wrong shapes and values raise ``ValueError``, a dtype that cannot be
  converted without losing its meaning ``TypeError``; each message names
  the argument.

The work runs without the interpreter's lock, so threads (and the Dask
workers of ``monthgrid.xarray``) regrid in parallel.

For xarray objects on real global grids (rows from north to south,
longitudes from -180, missing cells) use ``monthgrid.xarray.to_grid``,
which regrids as the ``meshfit`` tool does.
"""

from . import _monthgrid

# The project's version, which the extension module is built with.
__version__ = _monthgrid.__version__

__all__ = [
    "regrid",
    "regrid_circular_x",
    "regrid_average",
    "regrid_discrete",
    "fix_missing",
    "interpolate",
    "flip_rows",
    "rotate",
]


def regrid(src, src_x, src_y, dst_x, dst_y):
    """Bilinear regridding of grids whose axes end at their edges.

    Every target cell gets the blend of the four source cells around its
    coordinates, in double precision, rounded to float32 once. Targets
    outside the source span are extrapolated linearly from the two
    outermost columns or rows.

    Parameters
    ----------
    src : array_like, shape (..., ny, nx)
        Source grids, at least 2 x 2. float32 is used as it is; other real
        or bool values are converted to float32 (float64 is rounded).
    src_x, src_y : array_like, shape (nx,) and (ny,)
        Source column and row coordinates, strictly ascending.
    dst_x, dst_y : array_like, 1-D
        Target column and row coordinates, ascending (targets out of order
        keep the source pair of the target before them).

    Returns
    -------
    numpy.ndarray of float32, shape (..., len(dst_y), len(dst_x))

    Raises
    ------
    ValueError
        A coordinate vector that does not match the grid or is not
        one-dimensional, fewer than 2 source rows or columns, source
        coordinates not strictly ascending.
    TypeError
        Complex, date, text or object values.

    Examples
    --------
    >>> import numpy as np, monthgrid as mg
    >>> src = np.array([[0, 10, 20, 30], [100, 110, 120, 130]], np.float32)
    >>> mg.regrid(src, [0, 90, 180, 270], [-45, 45], [315, -45], [0])
    array([[85., 45.]], dtype=float32)
    """
    return _monthgrid.regrid(src, src_x, src_y, dst_x, dst_y)


def regrid_circular_x(src, src_x, src_y, dst_x, dst_y, x_max):
    """Bilinear regridding for a circular x axis (longitude).

    As ``regrid``, but a target right of the last source column falls in
    the wrap-around cell between that column and the first column taken
    again at ``x_max``: 360 for a global grid whose longitudes start at 0.
    Targets left of ``src_x[0]`` are extrapolated from columns 0 and 1, not
    wrapped. On a global grid whose longitudes start at 0, with ``x_max`` =
    360, this is the regridding of the ``meshfit`` tool; for a grid that
    starts east of 0, ``meshfit`` takes ``x_max`` = ``src_x[0]`` + 360 and
    moves the targets left of ``src_x[0]`` one turn east, so that they are
    wrapped too.

    Parameters
    ----------
    src : array_like, shape (..., ny, nx)
        Source grids, at least 2 rows and 1 column; dtypes as in ``regrid``.
    src_x, src_y : array_like, shape (nx,) and (ny,)
        Source column and row coordinates, strictly ascending.
    dst_x, dst_y : array_like, 1-D
        Target column and row coordinates, ascending.
    x_max : float
        End of the circular x axis, converted to float32; must lie above
        ``src_x[-1]``.

    Returns
    -------
    numpy.ndarray of float32, shape (..., len(dst_y), len(dst_x))

    Raises
    ------
    ValueError
        As ``regrid``, and an ``x_max`` not above the last source column.
    TypeError
        Complex, date, text or object values.

    Examples
    --------
    >>> import numpy as np, monthgrid as mg
    >>> src = np.array([[0, 10, 20, 30], [100, 110, 120, 130]], np.float32)
    >>> mg.regrid_circular_x(src, [0, 90, 180, 270], [-45, 45],
    ...                      [315, 360], [0], 360.0)
    array([[65., 50.]], dtype=float32)
    """
    return _monthgrid.regrid_circular_x(src, src_x, src_y, dst_x, dst_y, x_max)


def regrid_average(src, src_x, src_y, dst_x, dst_y):
    """Area-weighted regridding with a sign-majority rule.

    Target coordinates are cell centres: a target cell runs halfway to its
    neighbours, and its outer edges are clipped to the source. Source
    coordinates are the low corners of the source cells, so the last source
    column and row only close the cells before them. Each target cell
    averages the overlapped source values by overlap area; where positive
    and non-positive values both contribute, the group with the larger area
    alone decides (a tie goes to the non-positive group), so -999.0 either
    takes no part or decides the cell.

    Parameters
    ----------
    src : array_like, shape (..., ny, nx)
        Source grids, at least 2 x 2; dtypes as in ``regrid``.
    src_x, src_y : array_like, shape (nx,) and (ny,)
        Source cell corners, strictly ascending.
    dst_x, dst_y : array_like, 1-D
        Target cell centres, ascending, at least 2 of each.

    Returns
    -------
    numpy.ndarray of float32, shape (..., len(dst_y), len(dst_x))

    Raises
    ------
    ValueError
        As ``regrid``, and fewer than 2 target columns or rows.
    TypeError
        Complex, date, text or object values.

    Examples
    --------
    >>> import numpy as np, monthgrid as mg
    >>> src = np.zeros((4, 4), np.float32)
    >>> src[0, :2] = 4, 8
    >>> src[1, :2] = -999, 2
    >>> mg.regrid_average(src, [0, 1, 2, 3], [0, 1, 2, 3],
    ...                   [0.75, 1.75], [0.75, 1.75])[0, 0]
    4.769231
    """
    return _monthgrid.regrid_average(src, src_x, src_y, dst_x, dst_y)


def regrid_discrete(src, src_x, src_y, dst_x, dst_y):
    """Nearest-source regridding: values copied unchanged.

    Every target cell receives a copy of the nearest of the four source
    points around its coordinates; halfway between two source coordinates
    the lower index wins. A target before the first source coordinate takes
    the first column or row, one beyond the last the last.

    Parameters
    ----------
    src : array_like, shape (..., ny, nx)
        Source grids, at least 2 x 2. float32, int32 and bool stay as they
        are; other floats become float32, int8, int16, uint8 and uint16
        become int32.
    src_x, src_y : array_like, shape (nx,) and (ny,)
        Source coordinates, strictly ascending.
    dst_x, dst_y : array_like, 1-D
        Target coordinates, ascending.

    Returns
    -------
    numpy.ndarray of float32, int32 or bool, shape (..., len(dst_y), len(dst_x))

    Raises
    ------
    ValueError
        As ``regrid``.
    TypeError
        int64, uint32 and uint64 values (an int32 may not hold them; convert
        them first), and values that are not numbers or flags.

    Examples
    --------
    >>> import numpy as np, monthgrid as mg
    >>> src = np.array([[11, 12, 13], [21, 22, 23], [31, 32, 33]], np.int32)
    >>> mg.regrid_discrete(src, [0, 1, 2], [0, 1, 2],
    ...                    [-1, 0.4, 0.5, 0.6, 2, 3], [0.5, 1.7])
    array([[11, 11, 11, 12, 13, 13],
           [31, 31, 31, 32, 33, 33]], dtype=int32)
    """
    return _monthgrid.regrid_discrete(src, src_x, src_y, dst_x, dst_y)


def fix_missing(grid, missing):
    """Fills the missing cells of each grid from the cells around them.

    A cell is missing when it equals ``missing`` (for floats in single
    precision: a not-a-number cell is never missing, a not-a-number
    ``missing`` makes no cell missing, and -0.0 equals 0.0). First along
    each row, taken as circular: a run of L missing cells takes the value
    before it in its first L // 2 cells and the value after it in the rest.
    Then the rows that were wholly missing are filled the same way from the
    rows around them, also taken as circular. Values are copied bit for
    bit; nothing is averaged. A grid without any value is left as it is.

    Parameters
    ----------
    grid : array_like, shape (..., ny, nx)
        float32 or int32 grids. Other floats become float32; int8, int16,
        uint8 and uint16 become int32.
    missing : float or int
        The missing value, converted as the grid is (for an int grid it must
        be a whole number within the int32 range).

    Returns
    -------
    numpy.ndarray of float32 or int32, the shape of ``grid``

    Raises
    ------
    ValueError
        A grid of fewer than two dimensions; a ``missing`` that is no int32
        value for an int grid.
    TypeError
        bool grids (flags have no missing value), int64, uint32 and uint64
        grids, and values that are not numbers.

    Examples
    --------
    >>> import numpy as np, monthgrid as mg
    >>> mg.fix_missing(np.array([[-9, 2, -9, -9, 5, -9]], np.int32), -9)
    array([[2, 2, 2, 5, 5, 5]], dtype=int32)
    """
    return _monthgrid.fix_missing(grid, missing)


def interpolate(grid, x, y, src_x, src_y):
    """The bilinear value of an int grid at the point (x, y), as an int.

    The four cells around the point are blended in double precision and
    the sum is truncated toward zero. Points outside the coordinate span
    are extrapolated linearly from the outermost pair. No value is treated
    as missing. A point whose sum is not a number (a not-a-number or
    infinite coordinate) gives -999, and a sum beyond the int32 range gives
    the nearest int32 limit.

    Parameters
    ----------
    grid : array_like, shape (ny, nx)
        One int32 grid, at least 2 x 2; int8, int16, uint8 and uint16 are
        converted to int32.
    x, y : float
        The point, converted to float32.
    src_x, src_y : array_like, shape (nx,) and (ny,)
        Column and row coordinates of the grid, strictly ascending.

    Returns
    -------
    int

    Raises
    ------
    ValueError
        A grid that is not two-dimensional or smaller than 2 x 2,
        coordinates that do not match it or are not strictly ascending.
    TypeError
        Any grid dtype but the integers named above (a float grid would need
        rounding).

    Examples
    --------
    >>> import numpy as np, monthgrid as mg
    >>> g = np.array([[10, 20], [30, 40]], np.int32)
    >>> mg.interpolate(g, 0.25, 0, [0, 1], [0, 1])
    12
    """
    return _monthgrid.interpolate(grid, x, y, src_x, src_y)


def flip_rows(grid):
    """Turns each grid upside down: row j and row ny - 1 - j trade places.

    Values move bit for bit. The caller reverses the y coordinates itself.

    Parameters
    ----------
    grid : array_like, shape (..., ny, nx)
        float32, int32 and bool stay as they are; other floats become
        float32, int8, int16, uint8 and uint16 become int32.

    Returns
    -------
    numpy.ndarray, the shape of ``grid``

    Raises
    ------
    ValueError
        A grid of fewer than two dimensions.
    TypeError
        int64, uint32 and uint64 values, and values that are not numbers or
        flags.

    Examples
    --------
    >>> import numpy as np, monthgrid as mg
    >>> mg.flip_rows(np.array([[1, 2], [3, 4], [5, 6]], np.int32))
    array([[5, 6],
           [3, 4],
           [1, 2]], dtype=int32)
    """
    return _monthgrid.flip_rows(grid)


def rotate(grid, shift):
    """Shifts every row circularly by ``shift`` columns, along x.

    The new value of column t is the old value of column (t - shift) mod
    nx: positive shifts move values towards higher columns, and shifts of
    any size are reduced modulo nx. Values move bit for bit. The caller
    shifts the x coordinates itself.

    Parameters
    ----------
    grid : array_like, shape (..., ny, nx)
        dtypes as in ``flip_rows``.
    shift : int
        Columns to shift by, within the int32 range.

    Returns
    -------
    numpy.ndarray, the shape of ``grid``

    Raises
    ------
    ValueError
        A grid of fewer than two dimensions, a shift beyond the int32 range.
    TypeError
        As ``flip_rows``.

    Examples
    --------
    >>> import numpy as np, monthgrid as mg
    >>> mg.rotate(np.arange(6, dtype=np.float32).reshape(1, 6), 2)
    array([[4., 5., 0., 1., 2., 3.]], dtype=float32)
    """
    return _monthgrid.rotate(grid, shift)
