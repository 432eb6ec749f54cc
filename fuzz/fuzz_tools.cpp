// fuzz_tools: runs anomfold, meshfit and capfield on damaged and hostile
// copies of small valid monthly grid files and checks that each run keeps
// the tools' promise: it ends by itself within a time bound, with status 0, 1
// or 3, without a signal or a sanitizer report, without changing an input
// file of anomfold or meshfit, and without leaving a file but a successful
// run's output.
//
// The valid files (the seeds) are written with the netCDF C library in the
// classic format versions 1, 2 (64-bit offsets) and 5 (64-bit data). Each
// case takes a seed per input, applies one to four mutations to one of them
// (header fields above all: the record count, list tags and counts, name
// lengths and bytes, dimension lengths, attribute types and counts, a
// variable's dimension ids, type, size and start offset; also random header
// bytes, bytes inserted or deleted in the header, special floats in the data,
// a cut at any length and junk appended) and runs one tool on the result as a
// separate process. A case is a pure function of the run's seed and its
// number, so any failure is reproduced with --seed S --case K.
//
//   fuzz_tools [--seed S] [--cases N] [--jobs J] [--timeout SECONDS]
//              [--work DIR] [--tool NAME] [--case K]
//
// --cases 0 (the default) runs until stopped; --case K runs case K alone and
// keeps its files. The files of every failing case are kept under
// DIR/failures/case-K. The exit status is 0 when no case failed.
#include <fcntl.h>
#include <netcdf.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The exit status that the sanitizers are told to use for a report, so that
// it is told apart from the tools' own statuses.
constexpr int SANITIZER_STATUS = 66;
// Outputs beyond this size fail to be written (EFBIG): a hostile header must
// not fill the disk of the machine that fuzzes.
constexpr rlim_t OUTPUT_LIMIT = rlim_t{256} << 20;
// The address space of a tool built without AddressSanitizer, whose shadow
// memory does not fit under such a limit; with it, the allocator's own limit
// below plays this part.
constexpr rlim_t ADDRESS_SPACE = rlim_t{2} << 30;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// ---------------------------------------------------------------------------
// Random numbers: splitmix64, so that a case is the same on every build.

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // A number below n (n > 0).
  std::size_t below(std::size_t n) {
    return static_cast<std::size_t>(next() % n);
  }
  bool chance(unsigned percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

// ---------------------------------------------------------------------------
// Seeds: small valid files written with the netCDF C library.

struct SeedVar {
  const char* name;
  nc_type type;
  std::vector<const char*> dims;
  bool missing_atts;  // "missing_value" and "units" attributes
};

struct SeedLayout {
  const char* name;
  int format;  // NC_CLASSIC_MODEL, NC_64BIT_OFFSET or NC_64BIT_DATA
  std::vector<std::pair<const char*, std::size_t>> dims;  // 0: record dim
  std::size_t records;
  std::vector<SeedVar> vars;
  bool global_att;
};

void check(int status, const std::string& what) {
  if (status == NC_NOERR) return;
  std::fprintf(stderr, "fuzz_tools: %s: %s\n", what.c_str(),
               nc_strerror(status));
  std::exit(2);
}

// Values of a variable: coordinates ascend from a start that suits meshfit
// (latitudes from -45, longitudes from 0); data cycle through a pattern with
// missing cells and a value equal to a capfield bound.
double seed_value(const char* var, std::size_t k) {
  const double d = static_cast<double>(k);
  if (std::strcmp(var, "lat") == 0) return -45.0 + 30.0 * d;
  if (std::strcmp(var, "lon") == 0) return 60.0 * d;
  if (std::strcmp(var, "time") == 0) return d + 1.0;
  static const double pattern[] = {12.5, -999.0, 0.0, 31.0, -3.25, 0.5, 7.0};
  return pattern[k % 7] + static_cast<double>(k / 7);
}

void write_seed(const SeedLayout& layout, const std::string& path) {
  int id = -1;
  check(nc_create(path.c_str(), NC_CLOBBER | layout.format, &id), path);
  std::vector<int> dimids;
  std::vector<std::size_t> lengths;
  for (const auto& [name, length] : layout.dims) {
    int d = -1;
    check(nc_def_dim(id, name, length == 0 ? NC_UNLIMITED : length, &d), name);
    dimids.push_back(d);
    lengths.push_back(length == 0 ? layout.records : length);
  }
  auto dim_index = [&](const char* name) {
    for (std::size_t k = 0; k < layout.dims.size(); ++k)
      if (std::strcmp(layout.dims[k].first, name) == 0) return k;
    std::fprintf(stderr, "fuzz_tools: no seed dimension %s\n", name);
    std::exit(2);
  };
  if (layout.global_att)
    check(nc_put_att_text(id, NC_GLOBAL, "title", 6, "sample"), "title");
  std::vector<int> varids;
  for (const SeedVar& v : layout.vars) {
    std::vector<int> ids;
    for (const char* d : v.dims) ids.push_back(dimids[dim_index(d)]);
    int varid = -1;
    check(nc_def_var(id, v.name, v.type, static_cast<int>(ids.size()),
                     ids.data(), &varid),
          v.name);
    if (v.missing_atts) {
      const float missing = -999.0f;
      check(nc_put_att_float(id, varid, "missing_value", NC_FLOAT, 1, &missing),
            "missing_value");
      check(nc_put_att_text(id, varid, "units", 4, "degC"), "units");
    }
    varids.push_back(varid);
  }
  check(nc_enddef(id), "enddef");
  for (std::size_t n = 0; n < layout.vars.size(); ++n) {
    const SeedVar& v = layout.vars[n];
    std::vector<std::size_t> start(v.dims.size(), 0);
    std::vector<std::size_t> count;
    std::size_t total = 1;
    for (const char* d : v.dims) {
      count.push_back(lengths[dim_index(d)]);
      total *= count.back();
    }
    std::vector<double> values(total);
    for (std::size_t k = 0; k < total; ++k) values[k] = seed_value(v.name, k);
    if (total > 0)
      check(nc_put_vara_double(id, varids[n], start.data(), count.data(),
                               values.data()),
            v.name);
  }
  check(nc_close(id), "close " + path);
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A monthly grid file of nlat x nlon cells with `records` records.
SeedLayout monthly(const char* name, int format, std::size_t nlat,
                   std::size_t nlon, std::size_t records, nc_type coord_type,
                   bool atts) {
  return SeedLayout{name,
                    format,
                    {{"lat", nlat}, {"lon", nlon}, {"time", 0}},
                    records,
                    {{"lat", coord_type, {"lat"}, false},
                     {"lon", coord_type, {"lon"}, false},
                     {"time", NC_INT, {"time"}, false},
                     {"tas", NC_FLOAT, {"time", "lat", "lon"}, atts}},
                    atts};
}

std::vector<SeedLayout> seed_specs() {
  std::vector<SeedLayout> layouts;
  // Base climatologies: twelve records, or twelve entries of a fixed
  // dimension.
  layouts.push_back(
      monthly("base1", NC_CLASSIC_MODEL, 3, 4, 12, NC_FLOAT, false));
  layouts.push_back(
      SeedLayout{"base1fixed",
                 NC_CLASSIC_MODEL,
                 {{"month", 12}, {"lat", 3}, {"lon", 4}},
                 0,
                 {{"tas", NC_FLOAT, {"month", "lat", "lon"}, true}},
                 false});
  layouts.push_back(monthly("base5", NC_64BIT_DATA, 3, 4, 12, NC_FLOAT, true));
  // Anomaly series of one year and a bit, in the three format versions.
  layouts.push_back(
      monthly("anom1", NC_CLASSIC_MODEL, 3, 4, 14, NC_DOUBLE, true));
  layouts.push_back(
      monthly("anom2", NC_64BIT_OFFSET, 3, 4, 13, NC_FLOAT, false));
  layouts.push_back(monthly("anom5", NC_64BIT_DATA, 3, 4, 12, NC_FLOAT, true));
  // Regridding inputs of two or three records.
  layouts.push_back(
      monthly("grid1", NC_CLASSIC_MODEL, 3, 4, 2, NC_FLOAT, false));
  layouts.push_back(
      monthly("grid2", NC_64BIT_OFFSET, 4, 3, 3, NC_DOUBLE, true));
  layouts.push_back(monthly("grid5", NC_64BIT_DATA, 2, 1, 2, NC_FLOAT, false));
  // Clamping inputs: a second record variable of shorts, whose slabs are
  // padded, and a fixed three-dimensional variable beside a double one.
  SeedLayout field1 =
      monthly("field1", NC_CLASSIC_MODEL, 3, 5, 3, NC_FLOAT, true);
  field1.vars.push_back({"pr", NC_SHORT, {"time", "lat", "lon"}, false});
  layouts.push_back(field1);
  layouts.push_back(SeedLayout{"field5",
                               NC_64BIT_DATA,
                               {{"a", 2}, {"b", 3}, {"c", 5}},
                               0,
                               {{"w", NC_DOUBLE, {"a", "c"}, false},
                                {"tas", NC_FLOAT, {"a", "b", "c"}, true}},
                               true});
  layouts.push_back(
      monthly("field2", NC_64BIT_OFFSET, 2, 3, 4, NC_FLOAT, false));
  return layouts;
}

// ---------------------------------------------------------------------------
// The classic header, walked to find the fields that mutations aim at.

enum class Kind {
  Version,
  Numrecs,
  Tag,
  Count,
  NameLength,
  NameBytes,
  DimLength,
  AttType,
  AttCount,
  AttValues,
  Ndims,
  DimId,
  VarType,
  VarSize,
  Begin
};

const char* kind_name(Kind k) {
  static const char* names[] = {
      "version",          "record count",    "list tag",
      "list count",       "name length",     "name",
      "dimension length", "attribute type",  "attribute count",
      "attribute values", "dimension count", "dimension id",
      "variable type",    "variable size",   "start offset"};
  return names[static_cast<int>(k)];
}

struct Field {
  Kind kind;
  std::size_t at;
  std::size_t width;  // bytes; for names and values the length of the run
};

struct Layout {
  std::vector<Field> fields;
  std::size_t header_end = 0;   // first byte after the header
  std::size_t data_begin = 0;   // smallest start offset of a variable
  std::size_t count_bytes = 4;  // width of counts and lengths
};

class Walker {
 public:
  Walker(const std::string& bytes, Layout& layout)
      : b_(bytes), layout_(layout) {}

  bool walk() {
    if (b_.size() < 4 || b_.compare(0, 3, "CDF") != 0) return false;
    add(Kind::Version, 3, 1);
    const int version = b_[3];
    count_ = version == 5 ? 8 : 4;
    layout_.count_bytes = static_cast<std::size_t>(count_);
    offset_ = version == 1 ? 4 : 8;
    pos_ = 4;
    take(Kind::Numrecs, count_);
    list([&] {
      name();
      take(Kind::DimLength, count_);
    });
    attributes();
    layout_.data_begin = b_.size();
    list([&] {
      name();
      const std::uint64_t ndims = take(Kind::Ndims, count_);
      for (std::uint64_t k = 0; k < ndims && ok_; ++k)
        take(Kind::DimId, count_);
      attributes();
      take(Kind::VarType, 4);
      take(Kind::VarSize, count_);
      const std::uint64_t begin = take(Kind::Begin, offset_);
      if (begin < layout_.data_begin)
        layout_.data_begin = static_cast<std::size_t>(begin);
    });
    layout_.header_end = pos_;
    return ok_;
  }

 private:
  void add(Kind k, std::size_t at, std::size_t width) {
    layout_.fields.push_back({k, at, width});
  }
  std::uint64_t take(Kind k, int width) {
    const auto w = static_cast<std::size_t>(width);
    if (!ok_ || pos_ + w > b_.size()) {
      ok_ = false;
      return 0;
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < w; ++i)
      v = (v << 8) | static_cast<unsigned char>(b_[pos_ + i]);
    add(k, pos_, w);
    pos_ += w;
    return v;
  }
  void run(Kind k, std::uint64_t length) {
    if (!ok_ || length > b_.size() - pos_) {
      ok_ = false;
      return;
    }
    const auto n = static_cast<std::size_t>(length);
    if (n > 0) add(k, pos_, n);
    pos_ += (n + 3) / 4 * 4;
  }
  void name() { run(Kind::NameBytes, take(Kind::NameLength, count_)); }
  template <class Item>
  void list(Item item) {
    take(Kind::Tag, 4);
    const std::uint64_t n = take(Kind::Count, count_);
    for (std::uint64_t k = 0; k < n && ok_; ++k) item();
  }
  void attributes() {
    list([&] {
      name();
      const std::uint64_t type = take(Kind::AttType, 4);
      const std::uint64_t n = take(Kind::AttCount, count_);
      const std::uint64_t size = type == 6   ? 8
                                 : type == 3 ? 2
                                 : type <= 2 ? 1
                                             : 4;
      run(Kind::AttValues, size * n);
    });
  }

  const std::string& b_;
  Layout& layout_;
  std::size_t pos_ = 0;
  int count_ = 4;
  int offset_ = 4;
  bool ok_ = true;
};

struct Seed {
  std::string name;
  std::string bytes;
  Layout layout;
};

// ---------------------------------------------------------------------------
// Mutations.

std::uint64_t get_be(const std::string& b, std::size_t at, std::size_t w) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < w && at + i < b.size(); ++i)
    v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

void put_be(std::string& b, std::size_t at, std::size_t w, std::uint64_t v) {
  for (std::size_t i = 0; i < w; ++i)
    if (at + i < b.size())
      b[at + i] = static_cast<char>((v >> (8 * (w - 1 - i))) & 0xFF);
}

// A value worth trying in a numeric field that held `old`.
std::uint64_t interesting(Random& r, Kind kind, std::uint64_t old,
                          std::size_t width, std::size_t file_size) {
  const std::uint64_t mask =
      width >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * width)) - 1;
  if (kind == Kind::AttType || kind == Kind::VarType) {
    if (r.chance(85)) return r.below(14);  // the known codes and a few more
  }
  if (kind == Kind::DimId || kind == Kind::Ndims || kind == Kind::Count) {
    if (r.chance(70)) return r.below(8);
  }
  if (kind == Kind::Tag && r.chance(70)) {
    static const std::uint64_t tags[] = {0, 10, 11, 12};
    return tags[r.below(4)];
  }
  const std::uint64_t fsize = file_size;
  const std::uint64_t choices[] = {
      0,
      1,
      2,
      3,
      4,
      5,
      7,
      8,
      11,
      12,
      13,
      24,
      0x7F,
      0x80,
      0xFF,
      0x100,
      0x7FFF,
      0x8000,
      0xFFFF,
      0x10000,
      0x7FFFFFFF,
      0x80000000,
      0xFFFFFFFF,
      0xFFFFFFFE,
      std::uint64_t{1} << 32,
      (std::uint64_t{1} << 32) + old,
      std::uint64_t{1} << 62,
      std::uint64_t{1} << 63,
      ~std::uint64_t{0},
      fsize,
      fsize - 1,
      fsize + 1,
      fsize - 4,
      fsize + 4,
      fsize / 2,
      old + 1,
      old - 1,
      old + 4,
      old - 4,
      old * 2,
      old / 2,
      old + 12,
      old ^ (std::uint64_t{1} << r.below(8 * width)),
      r.next()};
  return choices[r.below(sizeof choices / sizeof choices[0])] & mask;
}

const Field* pick_field(Random& r, const Layout& layout, bool names) {
  std::vector<const Field*> candidates;
  for (const Field& f : layout.fields) {
    const bool is_name = f.kind == Kind::NameBytes;
    if (is_name == names) candidates.push_back(&f);
  }
  if (candidates.empty()) return nullptr;
  return candidates[r.below(candidates.size())];
}

std::string hex(std::uint64_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx",
                static_cast<unsigned long long>(v));
  return text;
}

// Applies one mutation to `b` (a copy of `seed`) and describes it.
std::string mutate(Random& r, const Seed& seed, std::string& b) {
  const Layout& layout = seed.layout;
  const std::size_t header = std::min(layout.header_end, b.size());
  const std::size_t roll = r.below(100);
  if (roll < 45) {  // a numeric header field
    const Field* f = pick_field(r, layout, false);
    if (f == nullptr || f->at >= b.size()) return "nothing";
    const std::uint64_t old = get_be(b, f->at, f->width);
    const std::uint64_t v = interesting(r, f->kind, old, f->width, b.size());
    put_be(b, f->at, f->width, v);
    return std::string(kind_name(f->kind)) + " at " + std::to_string(f->at) +
           ": " + hex(old) + " -> " + hex(v);
  }
  if (roll < 55) {  // a name: another name's bytes, or a hostile byte
    const Field* f = pick_field(r, layout, true);
    if (f == nullptr || f->at >= b.size()) return "nothing";
    static const char* names[] = {"lat", "lon", "time", "tas", "a", "b"};
    static const char bytes[] = {'\0', '/', ' ', '\x7f', '\xc3', '\xff', 'x'};
    if (r.chance(50)) {
      // Renamed as a whole, length field included: duplicates and the
      // names that the tools look up.
      const std::string n = names[r.below(6)];
      if (n.size() > f->width || f->at < layout.count_bytes) return "nothing";
      b.replace(f->at, n.size(), n);
      put_be(b, f->at - layout.count_bytes, layout.count_bytes, n.size());
      return "name at " + std::to_string(f->at) + " -> \"" + n + "\"";
    }
    const std::size_t at = f->at + r.below(f->width);
    if (at < b.size()) b[at] = bytes[r.below(sizeof bytes)];
    return "name byte at " + std::to_string(at) + " -> " +
           hex(static_cast<unsigned char>(b[at < b.size() ? at : 0]));
  }
  if (roll < 65) {  // any header byte
    if (header == 0) return "nothing";
    const std::size_t at = r.below(header);
    if (r.chance(50)) {
      b[at] = static_cast<char>(b[at] ^ (1 << r.below(8)));
    } else {
      b[at] = static_cast<char>(r.below(256));
    }
    return "header byte at " + std::to_string(at) + " -> " +
           hex(static_cast<unsigned char>(b[at]));
  }
  if (roll < 75) {  // a special float, or random bytes, in the data
    if (layout.data_begin + 4 > b.size()) return "nothing";
    const std::size_t words = (b.size() - layout.data_begin) / 4;
    const std::size_t at = layout.data_begin + 4 * r.below(words);
    static const std::uint32_t floats[] = {
        0x7FC00000u, 0xFFC00001u, 0x7F800000u, 0xFF800000u, 0xC479C000u,
        0x7F7FFFFFu, 0xFF7FFFFFu, 0x00000001u, 0x80000000u, 0x41F00000u};
    const std::uint64_t v = r.chance(70) ? floats[r.below(10)] : r.next();
    put_be(b, at, 4, v);
    return "data word at " + std::to_string(at) + " -> " + hex(v & 0xFFFFFFFF);
  }
  if (roll < 88) {  // a cut: in the header, just past it, or in the data
    std::size_t length = 0;
    const std::size_t where = r.below(3);
    if (where == 0 || b.size() <= header) {
      length = r.below(header + 1);
    } else if (where == 1) {
      length = header + r.below(std::min<std::size_t>(16, b.size() - header));
    } else {
      length = b.size() - 1 - r.below(b.size());
    }
    b.resize(std::min(length, b.size()));
    return "cut to " + std::to_string(b.size()) + " bytes";
  }
  if (roll < 95) {  // bytes inserted into, or deleted from, the header
    if (header == 0) return "nothing";
    const std::size_t at = r.below(header);
    const std::size_t n = 1 + r.below(8);
    if (r.chance(50)) {
      b.insert(at, std::string(
                       n, static_cast<char>(r.chance(50) ? 0 : r.below(256))));
      return std::to_string(n) + " bytes inserted at " + std::to_string(at);
    }
    b.erase(at, std::min(n, b.size() - at));
    return std::to_string(n) + " bytes deleted at " + std::to_string(at);
  }
  const std::size_t n = 1 + r.below(64);  // junk appended
  for (std::size_t i = 0; i < n; ++i)
    b.push_back(static_cast<char>(r.below(256)));
  return std::to_string(n) + " bytes appended";
}

// ---------------------------------------------------------------------------
// Running a tool.

struct Outcome {
  int status = -1;  // exit status, or -1
  int signal = 0;   // the signal that ended it, or 0
  bool timed_out = false;
  std::string out;
  std::string err;
};

std::string options(const char* name, const std::string& extra) {
  const char* inherited = std::getenv(name);
  std::string value = inherited != nullptr ? inherited : "";
  if (!value.empty()) value += ':';
  return std::string(name) + "=" + value + extra;
}

// Limits this process and so the tools that it starts: an output size, with
// SIGXFSZ ignored so that a write past it fails with EFBIG instead of
// killing the tool (an ignored signal stays ignored in a new program), and
// without a sanitizer an address space.
void limit_tools() {
  signal(SIGXFSZ, SIG_IGN);
  const rlimit size{OUTPUT_LIMIT, OUTPUT_LIMIT};
  setrlimit(RLIMIT_FSIZE, &size);
  if (!SANITIZED) {
    const rlimit space{ADDRESS_SPACE, ADDRESS_SPACE};
    setrlimit(RLIMIT_AS, &space);
  }
}

// Runs `argv` in `dir` with standard output and error captured there, no
// standard input, the limits of limit_tools and, in a sanitizer build,
// options that make every report end the process with SANITIZER_STATUS on
// standard error.
Outcome run(const std::vector<std::string>& argv, const std::string& dir,
            int timeout_seconds) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("ASAN_OPTIONS=", 0) == 0 ||
        entry.rfind("UBSAN_OPTIONS=", 0) == 0)
      continue;
    env_text.push_back(entry);
  }
  const std::string status = std::to_string(SANITIZER_STATUS);
  env_text.push_back(options(
      "ASAN_OPTIONS",
      "halt_on_error=1:abort_on_error=0:detect_leaks=1:"
      "log_path=stderr:exitcode=" +
          status + ":max_allocation_size_mb=256:hard_rss_limit_mb=1024"));
  env_text.push_back(
      options("UBSAN_OPTIONS",
              "halt_on_error=1:print_stacktrace=1:log_path=stderr:"
              "exitcode=" +
                  status));
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& e : env_text)
    env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  const std::string out_path = dir + "/stdout";
  const std::string err_path = dir + "/stderr";

  Outcome o;
  const pid_t pid = fork();
  if (pid < 0) {
    o.err = std::string("fork: ") + std::strerror(errno);
    return o;
  }
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(args[0], args.data(), env.data());
    _exit(127);
  }
  // Waits for the end through a process descriptor, which poll watches
  // with the time bound; without one, by looking again and again.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  long pause_ns = 200000;
  int wstatus = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long elapsed_ms = (now.tv_sec - start.tv_sec) * 1000 +
                            (now.tv_nsec - start.tv_nsec) / 1000000;
    const long left_ms = timeout_seconds * 1000L - elapsed_ms;
    if (left_ms <= 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      o.timed_out = true;
      break;
    }
    if (pidfd >= 0) {
      pollfd watch{pidfd, POLLIN, 0};
      poll(&watch, 1, static_cast<int>(left_ms));
    } else {
      const timespec pause{0, pause_ns};
      nanosleep(&pause, nullptr);
      pause_ns = std::min(pause_ns * 2, 5000000L);
    }
  }
  if (pidfd >= 0) close(pidfd);
  if (!o.timed_out) {
    if (WIFEXITED(wstatus)) o.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) o.signal = WTERMSIG(wstatus);
  }
  o.out = slurp(out_path);
  o.err = slurp(err_path);
  return o;
}

// ---------------------------------------------------------------------------
// Cases.

struct Paths {
  std::string anomfold, meshfit, capfield;
};

struct Input {
  std::string file;   // file name in the case directory
  std::string bytes;  // its content before the run
};

struct Case {
  std::vector<std::string> argv;  // with file names relative to the case dir
  std::vector<Input> inputs;
  bool inputs_stay;    // inputs must be unchanged after the run
  std::string output;  // the output file name, or empty
  std::vector<std::string> mutations;
};

const Seed& seed_named(const std::vector<Seed>& seeds, const char* name) {
  for (const Seed& s : seeds)
    if (s.name == name) return s;
  std::fprintf(stderr, "fuzz_tools: no seed %s\n", name);
  std::exit(2);
}

template <std::size_t N>
const Seed& one_of(Random& r, const std::vector<Seed>& seeds,
                   const char* const (&names)[N]) {
  return seed_named(seeds, names[r.below(N)]);
}

// Mutates `seed` one to four times into an input named `file`.
Input mutated(Random& r, const Seed& seed, const std::string& file,
              std::vector<std::string>& log) {
  Input in{file, seed.bytes};
  const std::size_t n = 1 + r.below(r.chance(60) ? 1 : 4);
  for (std::size_t k = 0; k < n; ++k)
    log.push_back(file + " (" + seed.name + "): " + mutate(r, seed, in.bytes));
  return in;
}

Case make_case(std::uint64_t run_seed, std::uint64_t number,
               const std::vector<Seed>& seeds, const Paths& tools,
               const std::string& only_tool) {
  Random r(run_seed * 0x100000001B3u ^ (number + 0x51ED270B27A1C0DEu));
  r.next();
  std::size_t tool = r.below(3);
  if (only_tool == "anomfold") tool = 0;
  if (only_tool == "meshfit") tool = 1;
  if (only_tool == "capfield") tool = 2;
  // Mostly the variable of the seeds; now and then a coordinate's name,
  // which collides with the output's own definitions.
  static const char* const other_names[] = {"lat", "time", "pr", "w"};
  const std::string var = r.chance(94) ? "tas" : other_names[r.below(4)];
  Case c;
  if (tool == 0) {
    static const char* const bases[] = {"base1", "base1fixed", "base5"};
    static const char* const anoms[] = {"anom1", "anom2", "anom5"};
    const Seed& base = one_of(r, seeds, bases);
    const Seed& anom = one_of(r, seeds, anoms);
    const std::size_t which = r.below(100);
    c.inputs.push_back(which < 35 || which >= 85
                           ? mutated(r, base, "base.nc", c.mutations)
                           : Input{"base.nc", base.bytes});
    c.inputs.push_back(which >= 35 ? mutated(r, anom, "anom.nc", c.mutations)
                                   : Input{"anom.nc", anom.bytes});
    c.argv = {tools.anomfold, "base.nc", "anom.nc", var, "out.nc"};
    c.inputs_stay = true;
    c.output = "out.nc";
  } else if (tool == 1) {
    static const char* const grids[] = {"grid1", "grid2", "grid5", "anom1"};
    // Now and then the damaged file is the target grid, of which only the
    // axes are read, beside a valid input.
    const bool target = r.chance(15);
    c.inputs.push_back(mutated(r, one_of(r, seeds, grids),
                               target ? "target.nc" : "in.nc", c.mutations));
    if (target) c.inputs.push_back({"in.nc", one_of(r, seeds, grids).bytes});
    // Half the runs with one of the options on missing cells and rows
    // beyond the source, which take other paths through every record.
    static const char* const options[] = {"--missing=propagate",
                                          "--missing=fill", "--no-extrapolate"};
    c.argv = {tools.meshfit};
    if (r.chance(50)) c.argv.push_back(options[r.below(3)]);
    const std::string res = target ? "target.nc" : r.chance(85) ? "1.0" : "0.5";
    c.argv.insert(c.argv.end(), {res, "in.nc", var, "out.nc"});
    c.inputs_stay = true;
    c.output = "out.nc";
  } else {
    static const char* const fields[] = {"field1", "field5", "field2", "anom2"};
    static const char* const bounds[] = {"0",    "0.5", "-1000",
                                         "1e39", "nan", "30"};
    c.inputs.push_back(
        mutated(r, one_of(r, seeds, fields), "file.nc", c.mutations));
    c.argv = {tools.capfield, "file.nc", var, r.chance(50) ? "max" : "min",
              bounds[r.below(6)]};
    c.inputs_stay = false;
  }
  return c;
}

// True for AddressSanitizer's refusal of an allocation beyond its limits
// that the tool itself asked for, by design, from a grid size in a header:
// the release build's allocation fails there too, and the tool ends with
// "Out of memory" and status 1, which the sanitizer's allocator does not
// let it reach. An allocation that the netCDF library makes from a hostile
// header is no such case.
bool allocation_refused(const Outcome& o) {
  const bool limit =
      o.err.find("allocation-size-too-big") != std::string::npos ||
      o.err.find("AddressSanitizer: out of memory") != std::string::npos ||
      o.err.find("AddressSanitizer: hard rss limit") != std::string::npos;
  if (!limit) return false;
  const std::size_t frame = o.err.find("    #1 ");
  if (frame == std::string::npos) return true;  // the RSS watch has no stack
  const std::string line = o.err.substr(frame, o.err.find('\n', frame) - frame);
  return line.find("libnetcdf") == std::string::npos;
}

bool sanitizer_report(const Outcome& o) {
  for (const std::string* text : {&o.err, &o.out})
    if (text->find("Sanitizer") != std::string::npos ||
        text->find("runtime error:") != std::string::npos ||
        text->find("==ERROR:") != std::string::npos)
      return true;
  return o.status == SANITIZER_STATUS;
}

// Why a case failed, or empty when it passed.
std::string verdict(const Case& c, const Outcome& o, const std::string& dir,
                    int timeout_seconds) {
  if (o.timed_out)
    return "no end within " + std::to_string(timeout_seconds) + " s (killed)";
  if (o.signal != 0)
    return "ended by signal " + std::to_string(o.signal) + " (" +
           strsignal(o.signal) + ")";
  if (allocation_refused(o)) return "";
  if (sanitizer_report(o)) return "sanitizer report";
  if (o.status != 0 && o.status != 1 && o.status != 3)
    return "exit status " + std::to_string(o.status);
  if (c.inputs_stay)
    for (const Input& in : c.inputs)
      if (slurp(dir + "/" + in.file) != in.bytes)
        return "input " + in.file + " changed";
  // Nothing but the inputs, the captured output and a successful run's
  // output may stay: a failed run removes its temporary file.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    const bool input =
        std::any_of(c.inputs.begin(), c.inputs.end(),
                    [&](const Input& in) { return in.file == name; });
    const bool output = o.status == 0 && name == c.output;
    if (!input && !output && name != "stdout" && name != "stderr")
      return "status " + std::to_string(o.status) + ", but " + name +
             " was left";
  }
  if (o.status == 0 && !c.output.empty()) {
    int id = -1;
    const int s = nc_open((dir + "/" + c.output).c_str(), NC_NOWRITE, &id);
    if (s != NC_NOERR)
      return "status 0, but the output does not open: " +
             std::string(nc_strerror(s));
    nc_close(id);
  }
  return "";
}

std::string first_lines(const std::string& text, int n) {
  std::string out;
  std::size_t at = 0;
  for (int k = 0; k < n && at < text.size(); ++k) {
    const std::size_t end = text.find('\n', at);
    const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
    out += "    | " + text.substr(at, stop - at);
    if (end == std::string::npos) out += '\n';
    at = stop;
  }
  return out;
}

struct Tally {
  long cases = 0;
  long failures = 0;
  long status[5] = {0, 0, 0, 0, 0};  // 0, 1, 3, others, allocation refused
};

// Runs case `number` in `dir`; on failure prints it and keeps its inputs
// under `keep`. Returns whether it passed.
bool run_case(std::uint64_t run_seed, std::uint64_t number,
              const std::vector<Seed>& seeds, const Paths& tools,
              const std::string& only_tool, const std::string& dir,
              const std::string& keep, int timeout_seconds, bool verbose,
              Tally& tally) {
  const Case c = make_case(run_seed, number, seeds, tools, only_tool);
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  for (const Input& in : c.inputs) write_file(dir + "/" + in.file, in.bytes);
  const Outcome o = run(c.argv, dir, timeout_seconds);
  const std::string why = verdict(c, o, dir, timeout_seconds);
  ++tally.cases;
  const int slot = allocation_refused(o) ? 4
                   : o.status == 0       ? 0
                   : o.status == 1       ? 1
                   : o.status == 3       ? 2
                                         : 3;
  ++tally.status[slot];

  std::string command = c.argv[0];
  for (std::size_t k = 1; k < c.argv.size(); ++k) command += " " + c.argv[k];
  std::string report;
  if (!why.empty() || verbose) {
    report =
        (why.empty() ? "pass" : "FAIL") + std::string(" case ") +
        std::to_string(number) + " (seed " + std::to_string(run_seed) +
        "): " + (why.empty() ? "status " + std::to_string(o.status) : why) +
        "\n  command: " + command + "\n";
    for (const std::string& m : c.mutations)
      report += "  mutation: " + m + "\n";
    report += "  stdout:\n" + first_lines(o.out, 5);
    report += "  stderr:\n" + first_lines(o.err, 40);
  }
  if (!why.empty()) {
    ++tally.failures;
    const std::string kept = keep + "/case-" + std::to_string(number);
    fs::create_directories(kept, ec);
    for (const Input& in : c.inputs) write_file(kept + "/" + in.file, in.bytes);
    write_file(kept + "/command", "cd " + kept + " && " + command + "\n");
    write_file(kept + "/report", report);
    report +=
        "  inputs kept in " + kept + "; reproduce with: fuzz_tools --seed " +
        std::to_string(run_seed) + " --case " + std::to_string(number) + "\n";
  }
  if (!report.empty()) {
    // One write per report, so that the workers' reports do not interleave.
    const ssize_t written = write(1, report.data(), report.size());
    (void)written;
  }
  return why.empty();
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "Usage: fuzz_tools [--seed S] [--cases N] [--jobs J] "
               "[--timeout SECONDS] [--work DIR] [--tool NAME] [--case K]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t run_seed = 0;
  bool seed_given = false;
  long cases = 0;
  long jobs = 2;
  int timeout_seconds = 10;
  long single = -1;
  std::string work = "fuzz-work";
  std::string only_tool;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (k + 1 >= argc) usage();
    const char* v = argv[++k];
    if (a == "--seed") {
      run_seed = std::strtoull(v, nullptr, 10);
      seed_given = true;
    } else if (a == "--cases") {
      cases = std::strtol(v, nullptr, 10);
    } else if (a == "--jobs") {
      jobs = std::max(1L, std::strtol(v, nullptr, 10));
    } else if (a == "--timeout") {
      timeout_seconds = std::max(1, std::atoi(v));
    } else if (a == "--work") {
      work = v;
    } else if (a == "--tool") {
      only_tool = v;
    } else if (a == "--case") {
      single = std::strtol(v, nullptr, 10);
    } else {
      usage();
    }
  }
  if (!seed_given) run_seed = static_cast<std::uint64_t>(time(nullptr));
  const Paths tools{ANOMFOLD_PATH, MESHFIT_PATH, CAPFIELD_PATH};
  work = fs::absolute(work).string();
  std::error_code ec;
  fs::create_directories(work + "/seeds", ec);

  std::vector<Seed> seeds;
  for (const SeedLayout& layout : seed_specs()) {
    const std::string path = work + "/seeds/" + layout.name + ".nc";
    write_seed(layout, path);
    Seed s{layout.name, slurp(path), {}};
    if (!Walker(s.bytes, s.layout).walk()) {
      std::fprintf(stderr, "fuzz_tools: cannot walk the header of %s\n",
                   path.c_str());
      return 2;
    }
    seeds.push_back(std::move(s));
  }
  const std::string keep = work + "/failures";

  limit_tools();
  if (single >= 0) {
    Tally tally;
    const bool ok =
        run_case(run_seed, static_cast<std::uint64_t>(single), seeds, tools,
                 only_tool, work + "/case-" + std::to_string(single), keep,
                 timeout_seconds, true, tally);
    return ok ? 0 : 1;
  }

  fs::remove_all(keep, ec);  // failures of an earlier run
  std::printf("fuzz_tools: seed %llu, %s cases, %ld jobs, %d s per run%s\n",
              static_cast<unsigned long long>(run_seed),
              cases > 0 ? std::to_string(cases).c_str() : "unbounded", jobs,
              timeout_seconds, SANITIZED ? ", sanitizer build" : "");
  std::fflush(stdout);

  // Workers take every jobs-th case and report their tally through a pipe.
  std::vector<std::pair<pid_t, int>> workers;
  for (long w = 0; w < jobs; ++w) {
    int fds[2];
    if (pipe(fds) != 0) return 2;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      Tally tally;
      const std::string dir = work + "/worker-" + std::to_string(w);
      for (long k = w; cases == 0 || k < cases; k += jobs) {
        run_case(run_seed, static_cast<std::uint64_t>(k), seeds, tools,
                 only_tool, dir, keep, timeout_seconds, false, tally);
        if (cases == 0 && tally.cases % 5000 == 0) {
          std::printf("fuzz_tools: worker %ld: %ld cases, %ld failures\n", w,
                      tally.cases, tally.failures);
          std::fflush(stdout);
        }
      }
      fs::remove_all(dir, ec);
      const ssize_t n = write(fds[1], &tally, sizeof tally);
      _exit(n == static_cast<ssize_t>(sizeof tally) ? 0 : 2);
    }
    close(fds[1]);
    if (pid < 0) return 2;
    workers.emplace_back(pid, fds[0]);
  }
  Tally total;
  bool broken = false;
  for (const auto& [pid, fd] : workers) {
    Tally t;
    if (read(fd, &t, sizeof t) != static_cast<ssize_t>(sizeof t)) broken = true;
    close(fd);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    total.cases += t.cases;
    total.failures += t.failures;
    for (int s = 0; s < 5; ++s) total.status[s] += t.status[s];
  }
  std::printf(
      "fuzz_tools: %ld cases, %ld failed (seed %llu); statuses 0: %ld, 1: %ld, "
      "3: %ld, other: %ld; allocations refused by the sanitizer: %ld\n",
      total.cases, total.failures, static_cast<unsigned long long>(run_seed),
      total.status[0], total.status[1], total.status[2], total.status[3],
      total.status[4]);
  if (total.failures > 0)
    std::printf("fuzz_tools: failing inputs are kept in %s\n", keep.c_str());
  return total.failures == 0 && !broken ? 0 : 1;
}
