// Detects classic-format netCDF files that are shorter than their header
// says. The netCDF library reads the missing tail of such a file as zeros
// without an error, so a copy or download that stopped half-way would pass
// for plausible data.
//
// The classic header (format versions 1, 2 and 5) is: the magic "CDF" and a
// version byte; the record count; the dimension list; the global attribute
// list; the variable list, where each variable gives its dimension ids, its
// attributes, its type, its size and its start offset in the file. Integers
// are big-endian; counts and lengths are 32 bits wide except in version 5,
// where they are 64 bits, and offsets are 64 bits from version 2 on.
#include <cstdio>
#include <cstdint>
#include <vector>

#include "gridfile.h"

namespace gridfile {

namespace {

constexpr std::uint64_t NC_DIMENSION = 10;
constexpr std::uint64_t NC_VARIABLE = 11;
constexpr std::uint64_t NC_ATTRIBUTE = 12;
constexpr std::uint64_t STREAMING = 0xFFFFFFFFu;
// Sizes beyond this are not real files; they only guard the arithmetic.
constexpr std::uint64_t LIMIT = std::uint64_t{1} << 62;
// More dimensions or variables than this make a header that is not sensible.
constexpr std::uint64_t MAX_ITEMS = std::uint64_t{1} << 20;

// Sequential big-endian reader over the header. Every failure sticks; the
// end of the file inside the header is told apart from a header that makes
// no sense.
class Header {
 public:
  Header(std::FILE* f, std::uint64_t size) : file_(f), size_(size) {}
  bool ok() const { return !ended_ && !bad_; }
  bool ended() const { return ended_; }
  std::uint64_t uint(int bytes) {
    std::uint64_t v = 0;
    for (int k = 0; k < bytes && ok(); ++k) {
      const int c = std::fgetc(file_);
      if (c == EOF) ended_ = true;
      v = (v << 8) | static_cast<std::uint64_t>(c & 0xFF);
    }
    return v;
  }
  void skip(std::uint64_t bytes) {
    if (!ok()) return;
    const long here = std::ftell(file_);
    if (here < 0 || bytes > size_ - static_cast<std::uint64_t>(here)) {
      ended_ = true;
      return;
    }
    if (std::fseek(file_, static_cast<long>(bytes), SEEK_CUR) != 0) fail();
  }
  void fail() { bad_ = true; }

 private:
  std::FILE* file_;
  std::uint64_t size_;
  bool ended_ = false;
  bool bad_ = false;
};

std::uint64_t padded(std::uint64_t n) { return (n + 3) / 4 * 4; }

// Bytes per value of a type code, 0 for an unknown code.
std::uint64_t type_size(std::uint64_t type) {
  switch (type) {
    case 1: case 2: case 7: return 1;   // byte, char, ubyte
    case 3: case 8: return 2;           // short, ushort
    case 4: case 5: case 9: return 4;   // int, float, uint
    case 6: case 10: case 11: return 8; // double, int64, uint64
    default: return 0;
  }
}

// a * b, or LIMIT when the product would exceed it.
std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > LIMIT / a) return LIMIT;
  return a * b;
}

struct Variable {
  bool record;          // its first dimension is the record dimension
  std::uint64_t size;   // bytes of one record (record variables) or of all
  std::uint64_t begin;  // offset of its data in the file
};

// Skips an attribute list.
void skip_attributes(Header& h, int count_bytes) {
  const std::uint64_t tag = h.uint(4);
  const std::uint64_t n = h.uint(count_bytes);
  if (tag != NC_ATTRIBUTE && !(tag == 0 && n == 0)) return h.fail();
  for (std::uint64_t a = 0; a < n && h.ok(); ++a) {
    h.skip(padded(h.uint(count_bytes)));  // name
    const std::uint64_t size = type_size(h.uint(4));
    if (size == 0) return h.fail();
    h.skip(padded(times(size, h.uint(count_bytes))));
  }
}

}  // namespace

bool is_truncated(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;  // the open of the library reports it
  long end = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
  if (end < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return false;
  }
  const auto file_size = static_cast<std::uint64_t>(end);
  Header h(f, file_size);
  const std::uint64_t magic = h.uint(3);
  const std::uint64_t version = h.uint(1);
  if (h.ended() || magic != 0x434446 ||
      (version != 1 && version != 2 && version != 5)) {
    std::fclose(f);
    return false;  // not a classic-format file: nothing to check here
  }
  const int count_bytes = version == 5 ? 8 : 4;
  const int offset_bytes = version == 1 ? 4 : 8;
  const std::uint64_t numrecs = h.uint(count_bytes);

  std::vector<std::uint64_t> dims;
  std::uint64_t record_dim = LIMIT;
  std::uint64_t tag = h.uint(4);
  std::uint64_t n = h.uint(count_bytes);
  if ((tag != NC_DIMENSION && !(tag == 0 && n == 0)) || n > MAX_ITEMS) h.fail();
  for (std::uint64_t d = 0; d < n && h.ok(); ++d) {
    h.skip(padded(h.uint(count_bytes)));
    const std::uint64_t length = h.uint(count_bytes);
    if (length == 0) record_dim = d;
    dims.push_back(length);
  }
  skip_attributes(h, count_bytes);

  std::vector<Variable> vars;
  tag = h.uint(4);
  n = h.uint(count_bytes);
  if ((tag != NC_VARIABLE && !(tag == 0 && n == 0)) || n > MAX_ITEMS) h.fail();
  for (std::uint64_t v = 0; v < n && h.ok(); ++v) {
    h.skip(padded(h.uint(count_bytes)));
    const std::uint64_t ndims = h.uint(count_bytes);
    Variable var{false, 1, 0};
    for (std::uint64_t k = 0; k < ndims && h.ok(); ++k) {
      const std::uint64_t id = h.uint(count_bytes);
      if (id >= dims.size()) {
        h.fail();
        break;
      }
      if (k == 0 && id == record_dim) {
        var.record = true;
      } else {
        var.size = times(var.size, dims[id]);
      }
    }
    skip_attributes(h, count_bytes);
    const std::uint64_t size = type_size(h.uint(4));
    if (size == 0) h.fail();
    var.size = times(var.size, size);
    h.uint(count_bytes);  // the stored size, which overflows for big ones
    var.begin = h.uint(offset_bytes);
    vars.push_back(var);
  }
  std::fclose(f);
  if (!h.ok()) {
    // The library reads a header cut short as if zeros followed; a header
    // that makes no sense is for the library to refuse.
    return h.ended();
  }

  // One record holds a slab of every record variable, each padded to four
  // bytes; with a single record variable its slabs are not padded.
  std::uint64_t record_size = 0;
  int record_vars = 0;
  for (const Variable& var : vars)
    if (var.record) {
      record_size += padded(var.size);
      ++record_vars;
    }
  const std::uint64_t records = numrecs == STREAMING ? 0 : numrecs;
  std::uint64_t needed = 0;
  for (const Variable& var : vars) {
    if (record_vars == 1 && var.record) record_size = var.size;
    // Without records a record variable needs nothing, wherever it begins.
    if (var.record && records == 0) continue;
    std::uint64_t last = var.begin + var.size;
    if (var.record) last += times(records - 1, record_size);
    if (last > needed) needed = last;
  }
  return needed > file_size;
}

}  // namespace gridfile
