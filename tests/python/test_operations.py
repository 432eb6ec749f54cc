"""The numpy functions of monthgrid: worked examples of every operation,
leading axes, dtypes, untouched inputs and the refused arguments."""

import doctest
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import monthgrid as mg

F32 = np.float32

# Source columns at 0, 90, 180, 270 and rows at -45 and 45.
WORLD = np.array([[0, 10, 20, 30], [100, 110, 120, 130]], F32)
WORLD_X = [0, 90, 180, 270]
WORLD_Y = [-45, 45]


def bits(a):
    a = np.ascontiguousarray(a)
    return a.view(np.uint32 if a.dtype == F32 else np.uint8)


def test_docstring_examples_run():
    assert doctest.testmod(mg).failed == 0


@pytest.mark.parametrize(
    "function, args, expected",
    [
        # Left of the first column (extrapolated, not wrapped), the
        # wrap-around cell, a target on x_max, one beyond it; below the
        # first row.
        (mg.regrid_circular_x,
         (WORLD, WORLD_X, WORLD_Y, [-45, 315, 360, 405], [0], 360.0),
         [[45, 65, 50, 35]]),
        (mg.regrid_circular_x, (WORLD, WORLD_X, WORLD_Y, [0], [-90], 360.0),
         [[-50]]),
        # Without wrap-around 315 is extrapolated from the last pair.
        (mg.regrid, (WORLD, WORLD_X, WORLD_Y, [315, -45], [0]), [[85, 45]]),
        # Rows at 0 and 10 holding 1 and 2: extrapolated above and below.
        (mg.regrid, ([[1, 1], [2, 2]], [0, 1], [0, 10], [0], [20, -10]),
         [[3], [0]]),
        # A missing value is blended; a target out of order keeps the pair
        # of the target before it.
        (mg.regrid, ([[-999, 1, 2], [-999, 1, 2]], [0, 1, 2], [0, 1],
                     [0.5, 1.5, 0.5], [0]), [[-499, 1.5, 0.5]]),
        # A single source column wraps onto itself.
        (mg.regrid_circular_x, ([[3], [5]], [0], [0, 1], [0, 180], [0.5], 360),
         [[4, 4]]),
        (mg.regrid_discrete,
         (np.array([[11, 12, 13], [21, 22, 23], [31, 32, 33]], np.int32),
          [0, 1, 2], [0, 1, 2], [-1, 0.4, 0.5, 0.6, 2, 3], [0.5, 1.7]),
         [[11, 11, 11, 12, 13, 13], [31, 31, 31, 32, 33, 33]]),
        (mg.fix_missing,
         (np.array([[-9, 2, -9, -9, 5, -9],
                    [-9, -9, -9, -9, -9, -9],
                    [-9, -9, -9, -9, -9, -9],
                    [1, -9, 3, -9, -9, 6]], np.int32), -9),
         [[2, 2, 2, 5, 5, 5], [2, 2, 2, 5, 5, 5],
          [1, 3, 3, 3, 6, 6], [1, 3, 3, 3, 6, 6]]),
        (mg.fix_missing, (np.array([[-999, -999, 3, 4]], F32), -999.0),
         [[4, 3, 3, 4]]),
        (mg.flip_rows, (np.array([[1, 2], [3, 4], [5, 6]], F32),),
         [[5, 6], [3, 4], [1, 2]]),
        (mg.rotate, (np.arange(6, dtype=F32).reshape(1, 6), 2),
         [[4, 5, 0, 1, 2, 3]]),
        (mg.rotate, (np.arange(6, dtype=F32).reshape(1, 6), -2),
         [[2, 3, 4, 5, 0, 1]]),
        (mg.rotate, (np.arange(6, dtype=F32).reshape(1, 6), 6),
         [[0, 1, 2, 3, 4, 5]]),
    ],
)
def test_worked_examples(function, args, expected):
    result = function(*args)
    np.testing.assert_array_equal(result, np.array(expected, result.dtype))


def test_regrid_average_worked_example():
    src = np.zeros((4, 4), F32)
    src[0, :2] = 4, 8
    src[1, :2] = -999, 2
    axis = [0, 1, 2, 3]
    centres = [0.75, 1.75]
    # Positive values cover more of the first cell: the -999 takes no part.
    assert mg.regrid_average(src, axis, axis, centres, centres)[0, 0] == F32(
        3.875 / 0.8125)
    src[0, 0], src[1, 0] = -999, 4
    assert mg.regrid_average(src, axis, axis, centres, centres)[0, 0] == -999


@pytest.mark.parametrize(
    "grid, x, y, expected",
    [
        ([[10, 20], [30, 40]], 0.5, 0.5, 25),
        ([[10, 20], [30, 40]], 0.25, 0, 12),
        ([[10, 20], [30, 40]], 2, 0, 30),
        ([[-1, -2], [-1, -2]], 0.5, 0.5, -1),
        ([[-999, 1], [1, 1]], 0.5, 0.5, -249),
        ([[10, 20], [30, 40]], float("nan"), 0, -999),
    ],
)
def test_interpolate(grid, x, y, expected):
    value = mg.interpolate(np.array(grid, np.int32), x, y, [0, 1], [0, 1])
    assert type(value) is int and value == expected


def test_flip_and_rotate_keep_values_bit_for_bit():
    grid = np.array([[0x7FC01234, 0x80000000], [1, 2]], np.uint32).view(F32)
    np.testing.assert_array_equal(bits(mg.flip_rows(grid)), bits(grid[::-1]))
    np.testing.assert_array_equal(bits(mg.rotate(grid, 1)),
                                  bits(grid[:, ::-1]))


# Every operation over a stack of grids, with arguments after the grid.
STACK_CALLS = {
    "regrid": (mg.regrid, ([0, 1, 3, 4, 6], [0, 2, 3], [0.5, 2, 5, 7],
                           [-1, 1, 2.5, 4])),
    "regrid_circular_x": (mg.regrid_circular_x,
                          ([0, 1, 3, 4, 6], [0, 2, 3], [0.5, 2, 5, 7],
                           [-1, 1, 2.5, 4], 8.0)),
    "regrid_average": (mg.regrid_average,
                       ([0, 1, 3, 4, 6], [0, 2, 3], [0.5, 2, 5], [0.5, 2])),
    "regrid_discrete": (mg.regrid_discrete,
                        ([0, 1, 3, 4, 6], [0, 2, 3], [0.5, 2, 5, 7],
                         [-1, 1, 2.5, 4])),
    "fix_missing": (mg.fix_missing, (-999.0,)),
    "flip_rows": (mg.flip_rows, ()),
    "rotate": (mg.rotate, (2,)),
}


def stack(shape=(2, 3, 3, 5), seed=1):
    data = np.random.default_rng(seed).normal(size=shape).astype(F32)
    data[data > 1.0] = -999.0
    return data


@pytest.mark.parametrize("name", sorted(STACK_CALLS))
def test_leading_axes_are_taken_slice_by_slice(name):
    function, args = STACK_CALLS[name]
    data = stack()
    result = function(data, *args)
    assert result.shape[:2] == data.shape[:2]
    for k in np.ndindex(*data.shape[:2]):
        np.testing.assert_array_equal(bits(result[k]),
                                      bits(function(data[k], *args)))
    # A strided view of the same values gives the same result.
    strided = np.empty(data.shape[:3] + (2 * data.shape[3],), F32)[..., ::2]
    strided[...] = data
    np.testing.assert_array_equal(bits(function(strided, *args)),
                                  bits(result))


def test_an_empty_stack_gives_an_empty_result():
    assert mg.regrid(np.zeros((0, 3, 5), F32), [0, 1, 2, 3, 4], [0, 1, 2],
                     [1, 2], [1]).shape == (0, 1, 2)
    assert mg.regrid(np.zeros((3, 5), F32), [0, 1, 2, 3, 4], [0, 1, 2],
                     [], [1]).shape == (1, 0)


@pytest.mark.parametrize("name", sorted(STACK_CALLS))
def test_inputs_are_left_unchanged(name):
    function, args = STACK_CALLS[name]
    data = stack()
    before = data.copy()
    coordinates = [np.asarray(a, F32) for a in args if np.ndim(a) == 1]
    saved = [c.copy() for c in coordinates]
    args = [np.asarray(a, F32) if np.ndim(a) == 1 else a for a in args]
    result = function(data, *args)
    assert result is not data
    np.testing.assert_array_equal(bits(data), bits(before))
    for c, s in zip([a for a in args if np.ndim(a) == 1], saved):
        np.testing.assert_array_equal(c, s)


@pytest.mark.parametrize(
    "function, args, kept",
    [
        (mg.regrid_discrete, ([0, 1], [0, 1], [0, 1], [1, 0]),
         ["float32", "int32", "bool"]),
        (mg.flip_rows, (), ["float32", "int32", "bool"]),
        (mg.rotate, (1,), ["float32", "int32", "bool"]),
        (mg.fix_missing, (0,), ["float32", "int32"]),
        (mg.regrid, ([0, 1], [0, 1], [0, 1], [1, 0]), ["float32"]),
    ],
)
def test_dtypes(function, args, kept):
    grid = np.array([[1, 0], [0, 1]])
    for dtype in kept:
        assert function(grid.astype(dtype), *args).dtype == dtype
    # Narrower numbers are converted to the kept type of their kind.
    assert function(grid.astype(np.float64), *args).dtype == F32
    expected_int = np.int32 if "int32" in kept else F32
    assert function(grid.astype(np.uint16), *args).dtype == expected_int


def test_bool_flags_move_unchanged():
    flags = np.array([[True, False, False], [False, False, True]])
    np.testing.assert_array_equal(mg.rotate(flags, 1), np.roll(flags, 1, 1))
    np.testing.assert_array_equal(mg.flip_rows(flags), flags[::-1])
    np.testing.assert_array_equal(
        mg.regrid_discrete(flags, [0, 1, 2], [0, 1], [0, 2], [1]),
        [[False, True]])


def test_float64_values_are_rounded_to_float32_first():
    src = np.array([[0.1, 0.1], [0.1, 0.1]])
    np.testing.assert_array_equal(
        mg.regrid(src, [0, 1], [0, 1], [0.5], [0.5]),
        mg.regrid(src.astype(F32), [0, 1], [0, 1], [0.5], [0.5]))


def test_threads_regrid_side_by_side():
    data = stack((16, 30, 40))
    args = (np.arange(40), np.arange(30), np.linspace(0, 40, 97),
            np.linspace(0, 29, 61), 40.0)
    whole = mg.regrid_circular_x(data, *args)
    with ThreadPoolExecutor(4) as pool:
        parts = list(pool.map(lambda k: mg.regrid_circular_x(data[k], *args),
                              range(len(data))))
    np.testing.assert_array_equal(bits(np.stack(parts)), bits(whole))


GRID = np.zeros((3, 4), F32)
AXES = ([0, 1, 2, 3], [0, 1, 2])
TARGETS = ([0.5], [0.5])


@pytest.mark.parametrize(
    "call, error, words",
    [
        (lambda: mg.regrid(GRID, [0, 1, 2], *AXES[1:], *TARGETS),
         ValueError, "src_x has 3 values, but src has 4 columns"),
        (lambda: mg.regrid(GRID, AXES[0], [0, 1], *TARGETS),
         ValueError, "src_y has 2 values"),
        (lambda: mg.regrid(GRID, [0, 1, 1, 3], AXES[1], *TARGETS),
         ValueError, "src_x must be strictly ascending"),
        (lambda: mg.regrid(GRID, AXES[0], [0, 2, 1], *TARGETS),
         ValueError, "src_y must be strictly ascending"),
        (lambda: mg.regrid(GRID, AXES[0], [0, float("nan"), 2], *TARGETS),
         ValueError, "src_y must be strictly ascending"),
        (lambda: mg.regrid(np.zeros((3, 1), F32), [0], AXES[1], *TARGETS),
         ValueError, "src needs at least 2 columns, not 1"),
        (lambda: mg.regrid_circular_x(np.zeros((1, 4), F32), AXES[0], [0],
                                      *TARGETS, 360),
         ValueError, "src needs at least 2 rows, not 1"),
        (lambda: mg.regrid_circular_x(GRID, *AXES, *TARGETS, 3.0),
         ValueError, "x_max"),
        (lambda: mg.regrid_circular_x(GRID, *AXES, *TARGETS, float("nan")),
         ValueError, "x_max"),
        (lambda: mg.regrid_average(GRID, *AXES, [0.5], [0.5, 1]),
         ValueError, "dst_x needs at least 2 values, not 1"),
        (lambda: mg.regrid_average(GRID, *AXES, [0.5, 1], [0.5]),
         ValueError, "dst_y needs at least 2 values, not 1"),
        (lambda: mg.regrid_discrete(np.zeros((1, 4), F32), AXES[0], [0],
                                    *TARGETS),
         ValueError, "src needs at least 2 rows"),
        (lambda: mg.regrid(GRID[0], AXES[0], [0], *TARGETS),
         ValueError, "src must have at least two dimensions"),
        (lambda: mg.regrid(GRID, [AXES[0]], AXES[1], *TARGETS),
         ValueError, "src_x must be one-dimensional"),
        (lambda: mg.regrid(GRID, *AXES, [[0.5]], TARGETS[1]),
         ValueError, "dst_x must be one-dimensional"),
        (lambda: mg.fix_missing(np.zeros(3, F32), 0), ValueError,
         "grid must have at least two dimensions"),
        (lambda: mg.fix_missing(np.zeros((2, 2), np.int32), 0.5), ValueError,
         "missing"),
        (lambda: mg.fix_missing(np.zeros((2, 2), np.int32), 2.0**31),
         ValueError, "missing"),
        (lambda: mg.rotate(GRID, 2**31), ValueError, "shift"),
        (lambda: mg.interpolate(np.zeros((2, 2, 2), np.int32), 0, 0, [0, 1],
                                [0, 1]),
         ValueError, "grid must be two-dimensional"),
        (lambda: mg.interpolate(np.zeros((1, 2), np.int32), 0, 0, [0, 1], [0]),
         ValueError, "grid needs at least 2 rows"),
        (lambda: mg.interpolate(np.zeros((2, 2), np.int32), 0, 0, [1, 0],
                                [0, 1]),
         ValueError, "src_x must be strictly ascending"),
        (lambda: mg.interpolate(np.zeros((2, 2), np.int32), 0, 0, [0, 1],
                                [0, 1, 2]),
         ValueError, "src_y has 3 values"),
        # Conversions that would lose the values' meaning.
        (lambda: mg.regrid(GRID + 1j, *AXES, *TARGETS), TypeError, "src"),
        (lambda: mg.regrid(GRID, *AXES, ["a"], TARGETS[1]), TypeError,
         "dst_x"),
        (lambda: mg.regrid(GRID, np.array(AXES[0]) + 0j, AXES[1], *TARGETS),
         TypeError, "src_x"),
        (lambda: mg.regrid_discrete(GRID.astype(np.int64), *AXES, *TARGETS),
         TypeError, "int64"),
        (lambda: mg.rotate(GRID.astype(np.uint32), 1), TypeError, "uint32"),
        (lambda: mg.flip_rows(GRID.astype("datetime64[s]")), TypeError,
         "grid"),
        (lambda: mg.fix_missing(GRID.astype(bool), 0), TypeError, "bool"),
        (lambda: mg.interpolate(np.zeros((2, 2), F32), 0, 0, [0, 1], [0, 1]),
         TypeError, "int32"),
        (lambda: mg.regrid(object(), *AXES, *TARGETS), TypeError, "src"),
    ],
)
def test_refused_arguments(call, error, words):
    with pytest.raises(error, match=words.replace("(", r"\(")):
        call()


def test_what_the_operations_define_is_not_refused():
    # Targets out of order, not-a-number targets and values, and missing
    # values that are not a number are all the operations' own business.
    # The first target blends columns 1 and 2; the second, not a number,
    # keeps their pair and gives not a number; the third, out of order,
    # keeps the pair too and is extrapolated from it (fx = -0.5), so the
    # not-a-number cell of column 0 reaches no target.
    src = np.array([[np.nan, 1, 5], [2, 3, 7]], F32)
    out = mg.regrid(src, [0, 1, 2], [0, 1], [1.5, np.nan, 0.5], [0.5])
    np.testing.assert_array_equal(out, np.array([[4, np.nan, 0]], F32))
    grid = np.array([[np.nan, 1, 2]], F32)
    np.testing.assert_array_equal(bits(mg.fix_missing(grid, np.nan)),
                                  bits(grid))
