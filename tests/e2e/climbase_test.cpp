// climbase run as a separate process on small fixtures: the twelve months of
// a series without dates and of a dated one, the options on what the output
// keeps, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/fixture.h"

using fixture::File;
using fixture::Reader;
using fixture::TempDir;

namespace {

const std::string kTool = TOOL_PATH;
constexpr double M = -999.0;
constexpr long NY = 2;
constexpr long NX = 3;

// A series of `records` records of NY x NX cells: record t, cell c holds
// t + c / 10, but cell 0 is missing in every third record and cell 5 in
// every record.
File series(long records) {
  std::vector<double> data;
  for (long t = 0; t < records; ++t)
    for (long c = 0; c < NY * NX; ++c)
      data.push_back(c == 5 || (c == 0 && t % 3 == 0) ? M : t + c / 10.0);
  return fixture::monthly({-10, 10}, {0, 120, 240}, records, "tas", data);
}

// The same series with dates: days since 2000-01-01 in 360_day months from
// month `start` (0: January 2000), and a cell_methods.
File dated_series(long records, long start) {
  File f = series(records);
  fixture::Var& time = f.var("time");
  time.type = NC_DOUBLE;
  time.values.clear();
  for (long t = 0; t < records; ++t)
    time.values.push_back(30.0 * static_cast<double>(start + t) + 15);
  return f;
}

void add_time_attributes(const std::string& path, const char* units) {
  int id = -1, varid = -1, data = -1;
  ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &id), NC_NOERR);
  ASSERT_EQ(nc_redef(id), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(id, "time", &varid), NC_NOERR);
  ASSERT_EQ(nc_put_att_text(id, varid, "units", std::strlen(units), units),
            NC_NOERR);
  ASSERT_EQ(nc_put_att_text(id, varid, "calendar", 7, "360_day"), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(id, "tas", &data), NC_NOERR);
  ASSERT_EQ(nc_put_att_text(id, data, "cell_methods", 10, "time: mean"),
            NC_NOERR);
  ASSERT_EQ(nc_close(id), NC_NOERR);
}

// The mean of month m over the records of the month that hold a value.
std::vector<float> mean_of(const File& f, long records, long first_month,
                           int m) {
  const std::vector<double>& v = f.vars.back().values;
  std::vector<float> out;
  for (long c = 0; c < NY * NX; ++c) {
    double sum = 0;
    int n = 0;
    for (long t = 0; t < records; ++t) {
      const double x = v[static_cast<std::size_t>(t * NY * NX + c)];
      if ((first_month + t) % 12 != m || x == M) continue;
      sum += static_cast<double>(static_cast<float>(x));
      ++n;
    }
    out.push_back(n == 0 ? static_cast<float>(M) : static_cast<float>(sum / n));
  }
  return out;
}

std::vector<float> month(const std::vector<float>& all, int m) {
  return {all.begin() + m * NY * NX, all.begin() + (m + 1) * NY * NX};
}

}  // namespace

// Without dates, record k is month k mod 12 + 1: 30 records give the
// months of two or three years, January first; a cell missing in every
// record of a month is missing.
TEST(Climbase, MonthsOfASeriesWithoutDates) {
  TempDir dir;
  const File f = series(30);
  fixture::write(dir.path("in.nc"), f);
  const fixture::Result r =
      fixture::run(kTool, {dir.path("in.nc"), "tas", dir.path("out.nc")});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "Making the base climatology of tas\n");
  EXPECT_EQ(r.err, "");
  Reader nc(dir.path("out.nc"));
  fixture::expect_monthly_layout(nc, NY, NX, 12, "tas");
  EXPECT_EQ(nc.float_att("tas", "_FillValue"), std::vector<float>{-999.0f});
  const std::vector<float> got = nc.floats("tas");
  for (int m = 0; m < 12; ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(month(got, m), mean_of(f, 30, 0, m));
  }
}

// A dated series from April: each record counts in the month of its date;
// --years keeps the records of those years; --min-years leaves missing the
// cells with fewer values.
TEST(Climbase, MonthsOfDatesYearsAndMinimumYears) {
  TempDir dir;
  const File f = dated_series(40, 3);
  fixture::write(dir.path("in.nc"), f);
  add_time_attributes(dir.path("in.nc"), "days since 2000-01-01");
  const fixture::Result r =
      fixture::run(kTool, {dir.path("in.nc"), "tas", dir.path("out.nc")});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<float> got = Reader(dir.path("out.nc")).floats("tas");
  for (int m = 0; m < 12; ++m) EXPECT_EQ(month(got, m), mean_of(f, 40, 3, m));

  // 2001 alone: one record of each month, its own values.
  ASSERT_EQ(fixture::run(kTool, {"--years=2001-2001", dir.path("in.nc"), "tas",
                                 dir.path("one.nc")})
                .status,
            0);
  const std::vector<float> one = Reader(dir.path("one.nc")).floats("tas");
  const std::vector<double>& v = f.vars.back().values;
  for (int m = 0; m < 12; ++m)
    for (long c = 0; c < NY * NX; ++c)
      EXPECT_EQ(one[static_cast<std::size_t>(m * NY * NX + c)],
                static_cast<float>(
                    v[static_cast<std::size_t>((9 + m) * NY * NX + c)]))
          << m << " " << c;

  // Cell 0 holds a value in two of the three Aprils (records 0, 12, 24:
  // record 0 is missing), cell 1 in all three.
  ASSERT_EQ(fixture::run(kTool, {"--min-years=3", dir.path("in.nc"), "tas",
                                 dir.path("three.nc")})
                .status,
            0);
  const std::vector<float> three = Reader(dir.path("three.nc")).floats("tas");
  EXPECT_EQ(three[3 * NY * NX], -999.0f);
  EXPECT_EQ(three[3 * NY * NX + 1], month(got, 3)[1]);
}

// --keep-time: a climatological time axis; --keep-attributes: the
// cell_methods of a climatology.
TEST(Climbase, KeepsAClimatologicalTimeAxis) {
  TempDir dir;
  fixture::write(dir.path("in.nc"), dated_series(36, 0));
  add_time_attributes(dir.path("in.nc"), "days since 2000-01-01");
  const fixture::Result r =
      fixture::run(kTool, {"--keep-time", "--keep-attributes", "--stat=max",
                           dir.path("in.nc"), "tas", dir.path("out.nc")});
  ASSERT_EQ(r.status, 0) << r.out;
  Reader nc(dir.path("out.nc"));
  EXPECT_EQ(nc.text("tas", "cell_methods"),
            "time: mean within years time: maximum over years");
  EXPECT_EQ(nc.text("time", "units"), "days since 2000-01-01 00:00:00");
  EXPECT_EQ(nc.text("time", "calendar"), "360_day");
  EXPECT_EQ(nc.text("time", "climatology"), "climatology_bnds");
  const std::vector<float> time = nc.floats("time");
  const std::vector<float> bounds = nc.floats("climatology_bnds");
  ASSERT_EQ(time.size(), 12u);
  ASSERT_EQ(bounds.size(), 24u);
  for (int m = 0; m < 12; ++m) {
    EXPECT_EQ(time[static_cast<std::size_t>(m)], 30.0f * m + 15) << m;
    EXPECT_EQ(bounds[static_cast<std::size_t>(2 * m)], 30.0f * m) << m;
    EXPECT_EQ(bounds[static_cast<std::size_t>(2 * m + 1)], 720 + 30.0f * m + 30)
        << m;
  }
}

// Each refusal is one line with status 1, and no output is made.
TEST(Climbase, Refusals) {
  TempDir dir;
  fixture::write(dir.path("plain.nc"), series(30));
  fixture::write(dir.path("short.nc"), series(11));
  fixture::write(dir.path("dated.nc"), dated_series(24, 0));
  add_time_attributes(dir.path("dated.nc"), "days since 2000-01-01");
  fixture::write(dir.path("unread.nc"), dated_series(24, 0));
  add_time_attributes(dir.path("unread.nc"), "fortnights since 2000-01-01");
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"@plain.nc", "tas"},
       "Usage: climbase [options] <infile> <var> <outfile>"},
      {{"--median", "@plain.nc", "tas", "@out.nc"},
       "Usage: climbase [options] <infile> <var> <outfile>"},
      {{"--stat=median", "@plain.nc", "tas", "@out.nc"},
       "Statistic should be one of mean, std, std1, min or max"},
      {{"--min-years=0", "@plain.nc", "tas", "@out.nc"},
       "Minimum count of years should be a whole number of at least 1"},
      {{"--years=2001", "@plain.nc", "tas", "@out.nc"},
       "Years should be given as Y1-Y2, two whole years, the first not after "
       "the last"},
      {{"--years=2002-2001", "@plain.nc", "tas", "@out.nc"},
       "Years should be given as Y1-Y2, two whole years, the first not after "
       "the last"},
      {{"--years=2000-2001", "@plain.nc", "tas", "@out.nc"},
       "--years needs dates: the \"time\" of @plain.nc gives none"},
      {{"--keep-time", "@plain.nc", "tas", "@out.nc"},
       "--keep-time needs dates: the \"time\" of @plain.nc gives none"},
      {{"@short.nc", "tas", "@out.nc"},
       "Input file @short.nc has no record of December"},
      {{"--years=2002-2003", "@dated.nc", "tas", "@out.nc"},
       "Input file @dated.nc has no record of January in the years "
       "2002-2003"},
      {{"@unread.nc", "tas", "@out.nc"},
       "Input file @unread.nc has dates that cannot be read: its \"time\" has "
       "the units \"fortnights since 2000-01-01\"; fix the units (see DATES "
       "in man climbase), or remove them to read the records by position "
       "(the first as January)"},
      {{"@plain.nc", "tas", "@plain.nc"},
       "Refusing to overwrite input file @plain.nc"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> args = dir.expand(c.args);
    SCOPED_TRACE(args.back());
    const fixture::Result r = fixture::run(kTool, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, dir.expand(c.line) + "\n");
    EXPECT_FALSE(fixture::exists(dir.path("out.nc")));
  }
}
