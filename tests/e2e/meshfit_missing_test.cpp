// meshfit's options on missing cells and on the rows beyond the source:
// --missing=blend|propagate|fill and --no-extrapolate.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/fixture.h"

using fixture::File;
using fixture::Reader;
using fixture::TempDir;

namespace {

const std::string kTool = TOOL_PATH;
constexpr float M = -999.0f;
const std::string kNote =
    "meshfit: 1 of 648 source cells hold -999.0 and were blended with their "
    "neighbours; --missing=propagate or --missing=fill keeps them missing\n";

// A 10 degree source: longitudes 0 .. 350, latitudes -85 .. 85 (18 rows),
// one record of smooth values, with the listed cells (row, column) missing.
File ten_degree(const std::vector<std::pair<int, int>>& holes,
                std::vector<double> lat = fixture::ramp(18, -85, 10)) {
  const std::vector<double> lon = fixture::ramp(36, 0, 10);
  std::vector<double> data;
  for (size_t j = 0; j < lat.size(); ++j)
    for (size_t i = 0; i < lon.size(); ++i)
      data.push_back(20.0 + 0.5 * static_cast<double>(j) +
                     0.03 * static_cast<double>(i * i % 17));
  for (const auto& [j, i] : holes)
    data[static_cast<size_t>(j) * lon.size() + static_cast<size_t>(i)] = M;
  return fixture::monthly(lat, lon, 1, "tmp", data);
}

std::vector<std::pair<int, int>> whole_rows(int from, int to) {
  std::vector<std::pair<int, int>> cells;
  for (int j = from; j <= to; ++j)
    for (int i = 0; i < 36; ++i) cells.push_back({j, i});
  return cells;
}

struct Output {
  fixture::Result result;
  std::vector<float> values, lon, lat;
  std::vector<std::string> atts;
};

// Runs meshfit with `options` on `input`; the run must succeed.
Output regrid(const TempDir& dir, const File& input,
              const std::vector<std::string>& options, const char* res) {
  const std::string in = dir.path("in.nc"), out = dir.path("out.nc");
  fixture::write(in, input);
  std::vector<std::string> args = options;
  args.insert(args.end(), {res, in, "tmp", out});
  Output run{fixture::run(kTool, args), {}, {}, {}, {}};
  EXPECT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_EQ(run.result.out, "Regridding " + in + "\n");
  Reader nc(out);
  run.values = nc.floats("tmp");
  run.lon = nc.floats("lon");
  run.lat = nc.floats("lat");
  run.atts = nc.att_names("tmp");
  if (!run.atts.empty()) {
    EXPECT_EQ(run.atts,
              (std::vector<std::string>{"missing_value", "_FillValue"}));
    EXPECT_EQ(nc.att_type("tmp", "missing_value"), NC_FLOAT);
    EXPECT_EQ(nc.att_type("tmp", "_FillValue"), NC_FLOAT);
    EXPECT_EQ(nc.float_att("tmp", "missing_value"), std::vector<float>{M});
    EXPECT_EQ(nc.float_att("tmp", "_FillValue"), std::vector<float>{M});
  }
  return run;
}

using Region = std::function<bool(float lon, float lat)>;

// The target cells are -999.0 exactly inside `missing`, and every other
// cell holds, bit for bit, the cell of the blended run.
void expect_missing_exactly(const Output& got, const Output& blended,
                            const Region& missing) {
  const size_t nx = got.lon.size();
  int wrong = 0;
  for (size_t j = 0; j < got.lat.size(); ++j)
    for (size_t i = 0; i < nx; ++i) {
      const float v = got.values[j * nx + i];
      const bool want = missing(got.lon[i], got.lat[j]);
      const bool ok =
          want ? v == M
               : fixture::bits(v) == fixture::bits(blended.values[j * nx + i]);
      if (!ok && ++wrong < 5)
        ADD_FAILURE() << "lon " << got.lon[i] << " lat " << got.lat[j] << ": "
                      << v << (want ? ", not missing" : ", not blend");
    }
  EXPECT_EQ(wrong, 0);
}

Region box(float lon_lo, float lon_hi, float lat_lo, float lat_hi) {
  return [=](float x, float y) {
    return x > lon_lo && x <= lon_hi && y > lat_lo && y <= lat_hi;
  };
}

}  // namespace

// Worked examples, at both resolutions. The source cell at longitude x and
// latitude y touches, in propagate, the targets in (x - 10, x + 10] by
// (y - 10, y + 10] (a target on a source coordinate belongs to the pair
// below it), with the wrap-around cell from 350 to 360 and the two
// outermost rows for targets beyond them; in fill only those nearest to it,
// (x - 5, x + 5] by (y - 5, y + 5].
TEST(MeshfitMissing, WorkedExamplesOfEachMode) {
  const auto everywhere = [](float, float) { return true; };
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> holes;
    Region propagate, fill;
  } cases[] = {
      {"lon 100, lat 5", {{9, 10}}, box(90, 110, -5, 15), box(95, 105, 0, 10)},
      {"the first column, lon 0, lat 5: wrapped from the east",
       {{9, 0}},
       [](float x, float y) {
         return (x <= 10 || x > 350) && y > -5 && y <= 15;
       },
       [](float x, float y) {
         return (x <= 5 || x > 355) && y > 0 && y <= 10;
       }},
      {"the last column, lon 350, lat 5: wrapped to the east",
       {{9, 35}},
       box(340, 360, -5, 15),
       box(345, 355, 0, 10)},
      {"the first row, lat -85: the targets beyond it",
       {{0, 10}},
       box(90, 110, -90, -75),
       box(95, 105, -90, -80)},
      {"rows 9 and 10 (lat 5 and 15) wholly missing", whole_rows(9, 10),
       box(-1, 360, -5, 25), box(-1, 360, 0, 20)},
      {"a wholly missing record", whole_rows(0, 17), everywhere, everywhere},
  };
  for (const char* res : {"0.5", "1.0"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(res) + ": " + c.name);
      TempDir dir;
      const File input = ten_degree(c.holes);
      const Output blended = regrid(dir, input, {}, res);
      EXPECT_TRUE(blended.atts.empty());
      EXPECT_NE(blended.result.err, "");  // the note
      expect_missing_exactly(regrid(dir, input, {"--missing=propagate"}, res),
                             blended, c.propagate);
      const Output filled = regrid(dir, input, {"--missing=fill"}, res);
      // Cells whose four source cells hold no -999.0 are blend's values;
      // the others blend the gap-filled source and are checked in the unit
      // tests.
      const size_t nx = filled.lon.size();
      for (size_t j = 0; j < filled.lat.size(); ++j)
        for (size_t i = 0; i < nx; ++i) {
          const float v = filled.values[j * nx + i];
          ASSERT_EQ(v == M, c.fill(filled.lon[i], filled.lat[j]))
              << "lon " << filled.lon[i] << " lat " << filled.lat[j];
          if (!c.propagate(filled.lon[i], filled.lat[j])) {
            ASSERT_EQ(fixture::bits(v),
                      fixture::bits(blended.values[j * nx + i]));
          }
        }
    }
  }
}

// --missing=blend is the run without options, byte for byte, with the note
// on standard error exactly when the source holds -999.0.
TEST(MeshfitMissing, BlendIsTheDefaultAndNotesMissingCells) {
  for (const bool holes : {false, true}) {
    SCOPED_TRACE(holes ? "with a missing cell" : "without");
    TempDir dir;
    const File input =
        ten_degree(holes ? std::vector<std::pair<int, int>>{{3, 4}}
                         : std::vector<std::pair<int, int>>{});
    fixture::write(dir.path("in.nc"), input);
    const auto plain = fixture::run(
        kTool, {"0.5", dir.path("in.nc"), "tmp", dir.path("plain.nc")});
    const auto blend =
        fixture::run(kTool, {"--missing=blend", "0.5", dir.path("in.nc"), "tmp",
                             dir.path("blend.nc")});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(blend.status, 0);
    // The note on the extrapolated rows, here -89.75 .. -85.25 and
    // 85.25 .. 89.75, follows the one on the blended cells.
    const std::string rows =
        "meshfit: target rows extrapolated beyond the source's outermost "
        "latitudes -85 and 85 from its two outermost rows: 20 of 360 (10 "
        "south, 10 north); --no-extrapolate leaves them missing\n";
    EXPECT_EQ(plain.err, (holes ? kNote : "") + rows);
    EXPECT_EQ(blend.err, plain.err);
    EXPECT_EQ(fixture::read_bytes(dir.path("plain.nc")),
              fixture::read_bytes(dir.path("blend.nc")));
    EXPECT_EQ(Reader(dir.path("plain.nc")).att_names("tmp"),
              std::vector<std::string>{});
  }
}

// --no-extrapolate: the target rows beyond the outermost source rows, here
// -60 and 80, become -999.0; the others are the extrapolating run's. With a
// missing mode the two combine, in either order of the options.
TEST(MeshfitMissing, NoExtrapolateMarksTheRowsBeyondTheSource) {
  const struct {
    const char* res;
    int below, above;  // target rows south of -60 and north of 80
  } cases[] = {{"0.5", 60, 20}, {"1.0", 30, 10}};
  const File input = ten_degree({{6, 10}}, fixture::ramp(15, -60, 10));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.res);
    TempDir dir;
    const Output blended = regrid(dir, input, {}, c.res);
    const Output cut = regrid(dir, input, {"--no-extrapolate"}, c.res);
    EXPECT_EQ(cut.atts.size(), 2u);
    int below = 0, above = 0;
    for (float y : cut.lat) {
      below += y < -60 ? 1 : 0;
      above += y > 80 ? 1 : 0;
    }
    EXPECT_EQ(below, c.below);
    EXPECT_EQ(above, c.above);
    const auto beyond = [](float, float y) { return y < -60 || y > 80; };
    expect_missing_exactly(cut, blended, beyond);

    // lon 100, lat 0 is missing: propagate marks (90, 110] by (-10, 10].
    const Output propagated =
        regrid(dir, input, {"--missing=propagate"}, c.res);
    const Output both =
        regrid(dir, input, {"--no-extrapolate", "--missing=propagate"}, c.res);
    const Output swapped =
        regrid(dir, input, {"--missing=propagate", "--no-extrapolate"}, c.res);
    EXPECT_EQ(both.values, swapped.values);
    const Region hole = box(90, 110, -10, 10);
    expect_missing_exactly(both, blended, [&](float x, float y) {
      return beyond(x, y) || hole(x, y);
    });
    // Inside the source rows propagate's values are kept.
    expect_missing_exactly(propagated, blended, hole);
  }
}

// Where bilinear extrapolates target rows beyond the outermost rows of a
// global source, one note on standard error says how many, where and how
// to leave them missing; the output is the same as without the note. No
// note where no row is extrapolated: with --no-extrapolate, the cell
// methods, a source whose rows reach the poles, a regional source (whose
// rows beyond are missing anyway).
TEST(MeshfitMissing, NotesTheRowsItExtrapolates) {
  auto rows = [](const std::string& latitudes, const std::string& counts) {
    return "meshfit: target rows extrapolated beyond the source's outermost "
           "latitudes " +
           latitudes + " from its two outermost rows: " + counts +
           "; --no-extrapolate leaves them missing\n";
  };
  std::vector<double> box_data(18 * 5);
  for (size_t k = 0; k < box_data.size(); ++k)
    box_data[k] = static_cast<double>(k % 7);
  const File regional = fixture::monthly(
      fixture::ramp(18, -85, 10), fixture::ramp(5, 0, 10), 1, "tmp", box_data);
  const struct {
    const char* name;
    File input;
    std::vector<std::string> options;
    const char* res;
    std::string err;
  } cases[] = {
      {"rows -85 .. 85 onto 0.5",
       ten_degree({}),
       {},
       "0.5",
       rows("-85 and 85", "20 of 360 (10 south, 10 north)")},
      {"rows -85 .. 85 onto 1.0, propagating",
       ten_degree({}),
       {"--missing=propagate"},
       "1.0",
       rows("-85 and 85", "10 of 180 (5 south, 5 north)")},
      {"rows -60 .. 90 onto 1.0",
       ten_degree({}, fixture::ramp(16, -60, 10)),
       {},
       "1.0",
       rows("-60 and 90", "30 of 180 (30 south, 0 north)")},
      {"rows -89.5 .. 89.5 onto 1.0: one row",
       ten_degree({}, fixture::ramp(180, -89.5, 1)),
       {},
       "1.0",
       rows("-89.5 and 89.5", "1 of 180 (1 south, 0 north)")},
      {"--no-extrapolate", ten_degree({}), {"--no-extrapolate"}, "0.5", ""},
      {"nearest", ten_degree({}), {"--method=nearest"}, "0.5", ""},
      {"conservative", ten_degree({}), {"--method=conservative"}, "0.5", ""},
      {"rows at the poles",
       ten_degree({}, fixture::ramp(19, -90, 10)),
       {},
       "0.5",
       ""},
      {"a regional source", regional, {}, "0.5", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    EXPECT_EQ(regrid(dir, c.input, c.options, c.res).result.err, c.err);
  }
}

// Options that meshfit does not take end the run with one line and status 1
// before any file is touched.
TEST(MeshfitMissing, RefusesUnknownOptions) {
  const std::string usage = "Usage: meshfit <res> <infile> <var> <outfile>\n";
  const std::string mode =
      "Missing mode should be one of blend, propagate or fill\n";
  const struct {
    std::vector<std::string> args;
    std::string out;
    std::string err = "";  // a hint beside the usage line
  } cases[] = {
      {{"--missing=skip", "0.5", "@in.nc", "tmp", "@out.nc"}, mode},
      {{"--missing=", "0.5", "@in.nc", "tmp", "@out.nc"}, mode},
      {{"--missing", "0.5", "@in.nc", "tmp", "@out.nc"}, mode},
      {{"--missing=Fill", "0.5", "@in.nc", "tmp", "@out.nc"}, mode},
      {{"--extrapolate", "0.5", "@in.nc", "tmp", "@out.nc"}, usage},
      {{"--no-extrapolate", "--missing=fill", "0.5", "@in.nc", "tmp"}, usage},
      {{"0.5", "@in.nc", "tmp", "@out.nc", "--missing=fill"},
       usage,
       "meshfit: options go before <res>\n"},
      {{"--missing=fill", "0.5", "@in.nc", "--no-extrapolate", "tmp",
        "@out.nc"},
       usage,
       "meshfit: options go before <res>\n"},
      {{"--missing=fill", "half", "@in.nc", "tmp", "@out.nc"},
       "Resolution should be one of 0.5 or 1.0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    TempDir dir;
    fixture::write(dir.path("in.nc"), ten_degree({}));
    const auto r = fixture::run(kTool, dir.expand(c.args));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(fixture::entries(dir.dir), std::vector<std::string>{"in.nc"});
  }
}
