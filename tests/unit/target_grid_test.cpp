// The target grids named by a text or described: their coordinates against
// those that cdo writes for the same grid (cdo -f nc const,1,<grid>, the
// values read back in double precision and written here once), and the
// texts that are refused.
#include "grid/target_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/resolution.h"

namespace {

// An axis as cdo gives it: its length and some (index, value) pairs.
struct Axis {
  // The full length of the axis, checked even where only a few of its values are listed.
  std::size_t n;
  std::vector<std::pair<std::size_t, double>> at;
};

// Compares an axis in single precision with the double values listed for it. Each listed value is
// rounded once to float and must then match exactly, so there is no tolerance to hide an axis
// computed with accumulated rounding errors.
void expect_axis(const std::vector<float>& got, const Axis& cdo,
                 const char* which) {
  // A wrong length ends this helper before the loop indexes got, but the calling test goes on with
  // its next check.
  ASSERT_EQ(got.size(), cdo.n) << which;
  for (const auto& [k, value] : cdo.at)
    EXPECT_EQ(got[k], static_cast<float>(value)) << which << " " << k;
}

// The 48 northern latitudes of cdo's Gaussian grid n48 (96 rows); the
// southern ones are their negatives in the opposite order.
const double kN48North[] = {
    88.57216851400727,  86.72253095466814,  84.86197029204237,
    82.99894164283755,  81.13497683767741,  79.27055903485967,
    77.4058880820788,   75.54106145287895,  73.67613231320912,
    71.81113211427447,  69.94608064698343,  68.08099098565125,
    66.2158721139987,   64.35073040887207,  62.48557052203639,
    60.62039592682648,  58.75520926937993,  56.89001260135711,
    55.02480753831166,  53.15959537001968,  51.29437713895115,
    49.42915369712305,  47.56392574797867,  45.698693877701785,
    43.83345857895126,  41.96822026907538,  40.1029793042494,
    38.23773599056483,  36.37249059281224,  34.50724334150103,
    32.64199443851768,  30.77674406172325,  28.91149236871774,
    27.04623949994481,  25.180985581270594, 23.31573072614093,
    21.450475037398185, 19.58521860882233,  17.719961526447428,
    15.854703869694873, 13.989445712356673, 12.124187123455766,
    10.258928168006376, 8.393668907692383,  6.5284094014799905,
    4.663149706177884,  2.797889876956741,  0.932629967837991};

}  // namespace

// Every grid name against cdo's coordinates for it (for 0.25 and 0.1, the
// lonlat description of the same grid handed to cdo); 0.5 and 1.0 are the
// tool's own grids, value for value.
TEST(TargetGrid, NamesGiveTheCoordinatesThatCdoGives) {
  struct Case {
    const char* text;
    Axis lon, lat;
  };
  // The two kinds of name place their cells differently. For r1440x720 the longitudes start at 0,
  // while 0.25, with the same number of cells, starts half a step in, at 0.125. Latitudes run from
  // south to north. The odd row count of r7x5 puts rows on both poles and the equator, 45 degrees
  // apart, while an even count such as 180 starts half a step from the pole, at -89.5.
  const std::vector<Case> cases = {
      {"r360x180",
       {360, {{0, 0.0}, {1, 1.0}, {180, 180.0}, {359, 359.0}}},
       {180, {{0, -89.5}, {1, -88.5}, {90, 0.5}, {179, 89.5}}}},
      {"r1440x720",
       {1440, {{0, 0.0}, {1, 0.25}, {720, 180.0}, {1439, 359.75}}},
       {720, {{0, -89.875}, {240, -29.875}, {360, 0.125}, {719, 89.875}}}},
      {"r7x5",
       {7,
        {{1, 51.42857142857143},
         {3, 154.28571428571428},
         {5, 257.14285714285717},
         {6, 308.57142857142856}}},
       {5, {{0, -90.0}, {1, -45.0}, {2, 0.0}, {4, 90.0}}}},
      {"r4x1", {4, {{0, 0.0}, {3, 270.0}}}, {1, {{0, 0.0}}}},
      {"r7200x3600",
       {7200, {{1, 0.05}, {2400, 120.0}, {7199, 359.95000000000005}}},
       {3600,
        {{0, -89.975},
         {1200, -29.974999999999994},
         {1800, 0.025000000000005684},
         {3599, 89.97500000000002}}}},
      {"0.1",
       {3600,
        {{0, 0.05},
         {1, 0.15000000000000002},
         {1800, 180.05},
         {3599, 359.95000000000005}}},
       {1800,
        {{0, -89.95},
         {600, -29.950000000000003},
         {900, 0.04999999999999716},
         {1799, 89.95}}}},
      {"0.25",
       {1440, {{0, 0.125}, {1439, 359.875}}},
       {720, {{0, -89.875}, {719, 89.875}}}},
      {"2.5",
       {144, {{0, 1.25}, {143, 358.75}}},
       {72, {{0, -88.75}, {71, 88.75}}}},
      {"30", {12, {{0, 15.0}, {11, 345.0}}}, {6, {{0, -75.0}, {5, 75.0}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TargetGrid grid;
    std::string fault;
    // The fault is printed on failure, since it tells why a name was refused.
    ASSERT_EQ(read_grid_name(c.text, grid, fault), GridName::grid) << fault;
    expect_axis(grid.lon, c.lon, "lon");
    expect_axis(grid.lat, c.lat, "lat");
  }
  // These two are compared at every index with the functions of their Resolution entry, not with a
  // few listed values.
  for (const char* text : {"0.5", "1.0"}) {
    const Resolution* r = find_resolution(text);
    TargetGrid grid;
    std::string fault;
    ASSERT_EQ(read_grid_name(text, grid, fault), GridName::grid);
    // Both sizes are settled before the loops below use the entry's counts to index the axes.
    ASSERT_EQ(grid.lon.size(), static_cast<std::size_t>(r->nlon));
    ASSERT_EQ(grid.lat.size(), static_cast<std::size_t>(r->nlat));
    for (int i = 0; i < r->nlon; ++i) EXPECT_EQ(grid.lon[i], r->lon(i));
    for (int j = 0; j < r->nlat; ++j) EXPECT_EQ(grid.lat[j], r->lat(j));
  }
}

// Texts written like a grid name that name none, and texts that are no
// grid name at all (left to the file forms).
TEST(TargetGrid, NamesThatAreRefusedOrNoName) {
  // The common end of the messages for other spellings of the tool's own resolutions: 1.0 is
  // accepted, but 1 and 1.00 are refused and pointed to the exact forms.
  const std::string other_1 =
      " names no grid as written: 0.5 and 1.0 are the tool's grids (1.0 with "
      "rows from -89.75), r360x180 the 1 degree grid with rows from -89.5";
  // A refused text comes with a message, while one of kind none leaves the fault empty. A step has
  // to divide the globe into whole columns and rows: 0.7 would give about 514.3 columns, and 360.0
  // one column but half a row. The step 0.00001 does divide it, into 36000000 by 18000000 cells,
  // and is refused for their number.
  const struct {
    const char* text;
    GridName kind;
    std::string fault;
  } cases[] = {
      {"1", GridName::refused, "Resolution 1" + other_1},
      {"1.00", GridName::refused, "Resolution 1.00" + other_1},
      {"0.50", GridName::refused, "Resolution 0.50" + other_1},
      {".5", GridName::refused, "Resolution .5" + other_1},
      {"0.7", GridName::refused, GRID_FORMS},
      {"0", GridName::refused, GRID_FORMS},
      {"360.0", GridName::refused, GRID_FORMS},  // 180 / 360 rows
      {"r0x10", GridName::refused, GRID_FORMS},
      {"r10x0", GridName::refused, GRID_FORMS},
      {"r100000x100000", GridName::refused,
       "Target grid r100000x100000 has more cells than the grid library "
       "holds"},
      {"0.00001", GridName::refused,
       "Target grid 0.00001 has more cells than the grid library holds"},
      {"half", GridName::none, ""},
      {"grid.txt", GridName::none, ""},
      {"r360", GridName::none, ""},
      {"r360x180.nc", GridName::none, ""},
      {"-0.5", GridName::none, ""},
      {"1e-1", GridName::none, ""},
      {"0.5 ", GridName::none, ""},
      {"", GridName::none, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TargetGrid grid;
    std::string fault;
    EXPECT_EQ(read_grid_name(c.text, grid, fault), c.kind);
    // The whole message is compared, so a change of its wording has to be made here too.
    EXPECT_EQ(fault, c.fault);
    // A text that gives no grid must not leave a partly filled one behind.
    EXPECT_TRUE(grid.lon.empty() && grid.lat.empty());
  }
}

// Descriptions in the forms that cdo reads, against cdo's coordinates for
// them: a regional box from north to south, lists of values over several
// lines, the Gaussian grid of 96 latitudes (cdo's n48), and keys in another
// case with comments.
TEST(TargetGrid, DescriptionsGiveTheCoordinatesThatCdoGives) {
  // The full Gaussian axis is built from its northern half, running from north to south.
  Axis n48_lat{96, {}};
  for (std::size_t k = 0; k < 48; ++k) {
    n48_lat.at.push_back({k, kN48North[k]});
    // Row 95 - k mirrors row k: k = 0 fills rows 0 and 95 with plus and minus 88.57, and k = 47
    // fills the middle rows 47 and 48.
    n48_lat.at.push_back({95 - k, -kN48North[k]});
  }
  struct Case {
    const char* name;
    const char* text;
    Axis lon, lat;
  };
  // The Gaussian cases are given their latitudes by position after the table, so a case inserted
  // before them shifts the indices used there. In the regional box a negative yinc makes the rows
  // run southwards: row 13 is 69.75 - 13 * 1.5 = 50.25. The first Gaussian case gives no
  // longitudes, which then start at 0 in steps of 360 / 192 = 1.875.
  std::vector<Case> cases = {
      {"regional box",
       "gridtype = lonlat\nxsize = 60\nysize = 40\nxfirst = -29.5\n"
       "xinc = 1\nyfirst = 69.75\nyinc = -1.5\n",
       {60, {{0, -29.5}, {30, 0.5}, {59, 29.5}}},
       {40, {{0, 69.75}, {13, 50.25}, {39, 11.25}}}},
      {"values over lines",
       "# a small grid\ngridtype = lonlat\ngridsize = 12\nxsize = 4\n"
       "ysize = 3\nxvals = -180 -90.5 0 179.25\nyvals = 60 -10.125\n"
       "  -80\n",
       {4, {{0, -180.0}, {1, -90.5}, {2, 0.0}, {3, 179.25}}},
       {3, {{0, 60.0}, {1, -10.125}, {2, -80.0}}}},
      {"gaussian",
       "gridtype = gaussian\nxsize = 192\nysize = 96\n",
       {192, {{0, 0.0}, {1, 1.875}, {191, 358.125}}},
       {}},
      {"gaussian with its longitudes",
       "gridtype  = gaussian\nxsize = 4\nysize = 96\nxfirst = -180\n"
       "xinc = 90\n",
       {4, {{0, -180.0}, {3, 90.0}}},
       {}},
      {"keys in capitals, comments, a single row",
       "GRIDTYPE = LonLat  # regular\nXSIZE = 3\nYSIZE = 1\nXFIRST = 10\n"
       "XINC = 0.5\nYFIRST = -45 # no yinc for one row\n",
       {3, {{0, 10.0}, {2, 11.0}}},
       {1, {{0, -45.0}}}},
  };
  // The Gaussian cases take cdo's n48 latitudes.
  cases[2].lat = cases[3].lat = n48_lat;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The text must first be recognised as a description, comments and capitals included, before
    // it is read as one.
    ASSERT_TRUE(is_grid_description(c.text));
    TargetGrid grid;
    ASSERT_EQ(read_grid_description(c.text, grid), "");
    expect_axis(grid.lon, c.lon, "lon");
    expect_axis(grid.lat, c.lat, "lat");
  }
  // The Gaussian latitudes themselves, in double precision.
  const std::vector<double> lat = gaussian_latitudes(96);
  for (std::size_t k = 0; k < 48; ++k) {
    // The computed values may differ from cdo's in the last digits, hence the small tolerance.
    EXPECT_NEAR(lat[k], kN48North[k], 1e-12) << k;
    // The symmetry about the equator, in contrast, must be exact.
    EXPECT_EQ(lat[95 - k], -lat[k]) << k;
  }
  // With an odd number of latitudes the middle one lies on the equator and must be exactly zero,
  // not merely close to it.
  EXPECT_EQ(gaussian_latitudes(3)[1], 0.0);
}

TEST(TargetGrid, DescriptionsThatAreRefused) {
  const std::string lonlat = "gridtype = lonlat\n";
  // Several texts lack more than the fault they are refused for, so the expected message also
  // fixes which check comes first: 100000 x 100000 has no coordinates either, yet is refused for
  // its number of cells. The value 1e39 is finite in double precision but beyond the range of
  // float, which is why it counts as not finite.
  const struct {
    std::string text, fault;
  } cases[] = {
      {"gridtype = curvilinear\nxsize = 2\nysize = 2\n",
       "Grid description: gridtype should be lonlat or gaussian"},
      {lonlat + "ysize = 2\nxfirst = 0\nxinc = 1\nyfirst = 0\nyinc = 1\n",
       "Grid description: xsize should be given as a whole number of at least "
       "1"},
      {lonlat + "xsize = 2.5\nysize = 2\n",
       "Grid description: xsize should be given as a whole number of at least "
       "1"},
      {lonlat + "xsize = 100000\nysize = 100000\n",
       "Grid description: 100000 x 100000 cells are more than the grid "
       "library holds"},
      {lonlat + "gridsize = 5\nxsize = 2\nysize = 2\n",
       "Grid description: gridsize should be xsize * ysize"},
      {lonlat + "xsize = 2\nysize = 2\nxfirst = 0\nyfirst = 0\nyinc = 1\n",
       "Grid description: give xvals, or xfirst and xinc"},
      {lonlat + "xsize = 2\nysize = 2\nxfirst = zero\n",
       "Grid description: xfirst should be a number"},
      {lonlat + "xsize = 2\nysize = 3\nxvals = 0 10\nyvals = 0 10\n",
       "Grid description: yvals holds 2 values, ysize 3"},
      {lonlat + "xsize = 2\nysize = 1\nxvals = 0 x\nyvals = 0\n",
       "Grid description: xvals should hold numbers"},
      {lonlat + "xsize = 2\nysize = 1\nxvals = 0 1\nxfirst = 0\nyvals = 0\n",
       "Grid description: give xvals or xfirst and xinc, not both"},
      {lonlat + "xsize = 1\nysize = 1\nxvals = 1e39\nyvals = 0\n",
       "Target longitudes and latitudes should be finite"},
      {lonlat + "xsize = 1\nxsize = 1\n",
       "Grid description: xsize given twice"},
      {"gridtype = gaussian\nxsize = 2\nysize = 4\nyfirst = 0\nyinc = 1\n",
       "Grid description: a gaussian grid takes its latitudes from ysize or "
       "yvals, not yfirst and yinc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TargetGrid grid;
    EXPECT_EQ(read_grid_description(c.text, grid), c.fault);
    // As with the names, a refused description must leave both axes empty.
    EXPECT_TRUE(grid.lon.empty() && grid.lat.empty());
  }
  // A gridtype that stands only in a comment does not make a text a description.
  EXPECT_FALSE(is_grid_description("xsize = 2\n# gridtype = lonlat\n"));
}

// Another file's axes: rounded once to single precision, in their order.
TEST(TargetGrid, AxesOfAnotherFileAreTakenAsStored) {
  TargetGrid grid;
  // Neither axis is reordered or moved to another range: the longitudes keep their start at -180,
  // and the latitudes still run from north to south.
  ASSERT_EQ(take_grid_axes({-180.0, 0.1, 179.9}, {89.25, -89.25}, grid), "");
  EXPECT_EQ(grid.lon, (std::vector<float>{-180.0f, 0.1f, 179.9f}));
  EXPECT_EQ(grid.lat, (std::vector<float>{89.25f, -89.25f}));
  // An axis without values is refused even when the other one is usable.
  EXPECT_EQ(take_grid_axes({}, {0.0}, grid),
            "Target grid has no longitudes or no latitudes");
  // 1e300 is a finite double that overflows single precision, so the check has to cover the
  // rounded value.
  EXPECT_EQ(take_grid_axes({0.0}, {1e300}, grid),
            "Target longitudes and latitudes should be finite");
}
