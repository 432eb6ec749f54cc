// Detection of classic-format files cut short.
#include "gridfile/header_checks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

#include "tests/support/fixture.h"

using fixture::File;
using fixture::TempDir;

namespace {

// Writes `file` in the given format with the netCDF C library.
void write_format(const std::string& path, const File& file, int format) {
  const std::string plain = path + ".plain";
  fixture::write(plain, file);
  if (format == NC_FORMAT_CLASSIC) {
    ASSERT_EQ(rename(plain.c_str(), path.c_str()), 0);
    return;
  }
  // Copy into the wanted format through the library.
  int in, out;
  ASSERT_EQ(nc_open(plain.c_str(), NC_NOWRITE, &in), NC_NOERR);
  const int mode =
      format == NC_FORMAT_64BIT_OFFSET ? NC_64BIT_OFFSET : NC_64BIT_DATA;
  ASSERT_EQ(nc_create(path.c_str(), NC_CLOBBER | mode, &out), NC_NOERR);
  int ndims, nvars, unlim;
  ASSERT_EQ(nc_inq(in, &ndims, &nvars, nullptr, &unlim), NC_NOERR);
  for (int d = 0; d < ndims; ++d) {
    char name[NC_MAX_NAME + 1];
    size_t len;
    int id;
    ASSERT_EQ(nc_inq_dim(in, d, name, &len), NC_NOERR);
    ASSERT_EQ(nc_def_dim(out, name, d == unlim ? NC_UNLIMITED : len, &id),
              NC_NOERR);
  }
  for (int v = 0; v < nvars; ++v) {
    char name[NC_MAX_NAME + 1];
    nc_type type;
    int nd, dims[NC_MAX_VAR_DIMS], id;
    ASSERT_EQ(nc_inq_var(in, v, name, &type, &nd, dims, nullptr), NC_NOERR);
    ASSERT_EQ(nc_def_var(out, name, type, nd, dims, &id), NC_NOERR);
  }
  ASSERT_EQ(nc_enddef(out), NC_NOERR);
  for (int v = 0; v < nvars; ++v) {
    int nd, dims[NC_MAX_VAR_DIMS];
    ASSERT_EQ(nc_inq_var(in, v, nullptr, nullptr, &nd, dims, nullptr),
              NC_NOERR);
    size_t start[NC_MAX_VAR_DIMS] = {}, count[NC_MAX_VAR_DIMS], total = 1;
    for (int k = 0; k < nd; ++k) {
      ASSERT_EQ(nc_inq_dimlen(in, dims[k], &count[k]), NC_NOERR);
      total *= count[k];
    }
    std::vector<double> values(total);
    if (total == 0) continue;
    ASSERT_EQ(nc_get_var_double(in, v, values.data()), NC_NOERR);
    ASSERT_EQ(nc_put_vara_double(out, v, start, count, values.data()),
              NC_NOERR);
  }
  ASSERT_EQ(nc_close(out), NC_NOERR);
  ASSERT_EQ(nc_close(in), NC_NOERR);
}

long file_size(const std::string& path) {
  return static_cast<long>(fixture::read_bytes(path).size());
}

// A 2 x 3 monthly file of `records` records whose data has `type`, with an
// extra record variable of bytes so that record slabs are padded.
File sample(long records, nc_type type, bool extra_byte_var) {
  File f = fixture::monthly({1, 2}, {1, 2, 3}, records, "v",
                            fixture::ramp(records * 6, 1, 1));
  f.var("v").type = type;
  if (extra_byte_var)
    f.vars.push_back(
        {"flag", NC_BYTE, {"time", "lon"}, fixture::ramp(records * 3, 1, 0)});
  return f;
}

}  // namespace

TEST(Truncation, CompleteFilesPassAndEveryCutIsFound) {
  const struct {
    const char* name;
    File file;
    int format;
  } cases[] = {
      {"classic, two record variables", sample(5, NC_FLOAT, false),
       NC_FORMAT_CLASSIC},
      {"classic, padded byte records", sample(3, NC_SHORT, true),
       NC_FORMAT_CLASSIC},
      {"64-bit offsets", sample(4, NC_DOUBLE, true), NC_FORMAT_64BIT_OFFSET},
      {"64-bit data", sample(2, NC_FLOAT, false), NC_FORMAT_64BIT_DATA},
      {"no records", sample(0, NC_FLOAT, false), NC_FORMAT_CLASSIC},
      {"one record variable",
       [] {
         File f;
         f.dims = {{"t", File::UNLIMITED}, {"x", 3}};
         f.vars.push_back({"s", NC_SHORT, {"t", "x"}, fixture::ramp(9, 1, 1)});
         return f;
       }(),
       NC_FORMAT_CLASSIC},
      {"fixed-size variables only",
       [] {
         File f;
         f.dims = {{"x", 5}};
         f.vars.push_back({"a", NC_FLOAT, {"x"}, fixture::ramp(5, 1, 1)});
         f.vars.push_back({"b", NC_BYTE, {"x"}, fixture::ramp(5, 1, 1)});
         return f;
       }(),
       NC_FORMAT_CLASSIC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.path("f.nc");
    write_format(path, c.file, c.format);
    EXPECT_FALSE(gridfile::is_truncated(path.c_str()));
    const long size = file_size(path);
    // Cutting anywhere after the header loses data that the header declares;
    // padding after the last value may go without loss.
    int header = 0;
    ASSERT_EQ(nc_open(path.c_str(), NC_NOWRITE, &header), NC_NOERR);
    nc_close(header);
    for (long cut : {size - 4, size / 2 + 40, 100L}) {
      if (cut <= 0 || cut >= size) continue;
      const std::string bytes = fixture::read_bytes(path);
      const std::string cut_path = dir.path("cut.nc");
      std::ofstream(cut_path, std::ios::binary)
          << bytes.substr(0, static_cast<size_t>(cut));
      int id = 0;
      const bool header_whole =
          nc_open(cut_path.c_str(), NC_NOWRITE, &id) == NC_NOERR;
      if (header_whole) nc_close(id);
      SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << size);
      if (header_whole && c.file.vars.back().values.size() > 0) {
        EXPECT_TRUE(gridfile::is_truncated(cut_path.c_str()));
      }
    }
  }
}

// A header cut short is read by the library as if zeros followed it.
TEST(Truncation, HeaderCutShortIsTruncated) {
  TempDir dir;
  std::ofstream(dir.path("magic.nc")) << "CDF\x01";
  EXPECT_TRUE(gridfile::is_truncated(dir.path("magic.nc").c_str()));
}

TEST(Truncation, OtherFilesAreLeftToTheLibrary) {
  TempDir dir;
  std::ofstream(dir.path("text.nc")) << "not a netCDF file at all\n";
  std::ofstream(dir.path("magic.nc")) << "CDF\x01";
  EXPECT_FALSE(gridfile::is_truncated(dir.path("text.nc").c_str()));
  EXPECT_FALSE(gridfile::is_truncated(dir.path("absent.nc").c_str()));
}

namespace {

// A classic-format file built byte by byte, for headers that the netCDF
// library never writes: one dimension "x" of 2, or the record dimension
// with `numrecs` records, and one variable "v" over it.
struct Header {
  int version = 1;
  std::uint64_t numrecs = 0;
  bool record = false;  // "x" is the record dimension
  std::uint64_t dim_count = 1;
  std::uint64_t dim_tag = 10;
  std::string dim_name = "x";
  std::uint64_t var_tag = 11;
  std::uint64_t ndims = 1;
  std::uint64_t dimid = 0;
  std::uint64_t type = 5;  // float
  std::uint64_t data_bytes = 8;

  std::string bytes() const {
    std::string b = "CDF";
    b += static_cast<char>(version);
    const int count = version == 5 ? 8 : 4;
    const int offset = version == 1 ? 4 : 8;
    auto put = [&](std::uint64_t v, int width) {
      for (int k = width - 1; k >= 0; --k)
        b += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    auto name = [&](const std::string& n) {
      put(n.size(), count);
      b += n;
      b.append((4 - n.size() % 4) % 4, '\0');
    };
    put(numrecs, count);
    put(dim_tag, 4);
    put(dim_count, count);
    if (dim_count > 0) {
      name(dim_name);
      put(record ? 0 : 2, count);
    }
    put(0, 4);  // no global attributes
    put(0, count);
    put(var_tag, 4);
    put(1, count);
    name("v");
    put(ndims, count);
    for (std::uint64_t k = 0; k < ndims && k < 4; ++k) put(dimid, count);
    put(0, 4);  // no attributes
    put(0, count);
    put(type, 4);
    put(8, count);
    const std::size_t begin = b.size() + static_cast<std::size_t>(offset);
    put(begin, offset);
    b.append(data_bytes, '\x01');
    return b;
  }
};

}  // namespace

// Headers that claim more than the file holds are cut short; headers that
// break the format's rules where the library does not refuse them safely
// (it ends with a signal, or allocates whatever a count says) are damaged.
TEST(Truncation, HostileHeadersAreShortOrDamaged) {
  auto with = [](auto change) {
    Header h;
    change(h);
    return h.bytes();
  };
  enum Want { FINE, SHORT, DAMAGED };
  const struct {
    const char* name;
    std::string bytes;
    Want want;
  } cases[] = {
      {"a sound header", Header().bytes(), FINE},
      {"a sound header of version 5", with([](Header& h) { h.version = 5; }),
       FINE},
      {"records present", with([](Header& h) {
         h.record = true;
         h.numrecs = 2;
       }),
       FINE},
      // The library has no streaming mode: all ones is that many records.
      {"record count of all ones", with([](Header& h) {
         h.record = true;
         h.numrecs = 0xFFFFFFFF;
       }),
       SHORT},
      {"more dimensions than the file can hold",
       with([](Header& h) { h.dim_count = 0x7FFFFFFF; }), SHORT},
      {"more dimension ids than the file can hold",
       with([](Header& h) { h.ndims = 0x40000000; }), SHORT},
      {"empty list with any tag", with([](Header& h) {
         h.dim_count = 0;
         h.dim_tag = 5;
         h.ndims = 0;
       }),
       FINE},
      {"dimension list tagged as variables",
       with([](Header& h) { h.dim_tag = 11; }), DAMAGED},
      {"variable list tagged as attributes",
       with([](Header& h) { h.var_tag = 12; }), DAMAGED},
      {"dimension id beyond the dimensions",
       with([](Header& h) { h.dimid = 1; }), DAMAGED},
      {"string type", with([](Header& h) { h.type = 12; }), DAMAGED},
      {"unsigned short in version 1", with([](Header& h) { h.type = 8; }),
       DAMAGED},
      {"unsigned short in version 5", with([](Header& h) {
         h.version = 5;
         h.type = 8;
         h.data_bytes = 4;
       }),
       FINE},
      {"type code 0", with([](Header& h) { h.type = 0; }), DAMAGED},
      {"name of 255 bytes",
       with([](Header& h) { h.dim_name = std::string(255, 'n'); }), FINE},
      {"name of 256 bytes",
       with([](Header& h) { h.dim_name = std::string(256, 'n'); }), DAMAGED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.path("h.nc");
    std::ofstream(path, std::ios::binary) << c.bytes;
    EXPECT_EQ(gridfile::is_truncated(path.c_str()), c.want == SHORT);
    EXPECT_EQ(gridfile::has_damaged_header(path.c_str()), c.want == DAMAGED);
    if (c.want == FINE) {
      // The library reads what the check lets through.
      int id = -1;
      EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &id), NC_NOERR);
      if (id >= 0) nc_close(id);
    }
  }
}
