// Detects classic-format netCDF files that are shorter than their header
// says. The netCDF library reads the missing tail of such a file as zeros
// without an error, so a copy or download that stopped half-way would pass
// for plausible data. The same walk over the header finds headers that
// break the format's rules where the library does not refuse them safely:
// it allocates whatever a count claims, and some undefined type codes and
// overlong names end the process with a signal inside the library or its
// class interface.
//
// The classic header (format versions 1, 2 and 5) is: the magic "CDF" and a
// version byte; the record count; the dimension list; the global attribute
// list; the variable list, where each variable gives its dimension ids, its
// attributes, its type, its size and its start offset in the file. Integers
// are big-endian; counts and lengths are 32 bits wide except in version 5,
// where they are 64 bits, and offsets are 64 bits from version 2 on.
// Stands on: the ending layer.
#include "gridfile/header_checks.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ending/ending.h"

namespace gridfile {

using ending::fail;

namespace {

constexpr std::uint64_t NC_DIMENSION = 10;
constexpr std::uint64_t NC_VARIABLE = 11;
constexpr std::uint64_t NC_ATTRIBUTE = 12;
// Sizes beyond this are not real files; they only guard the arithmetic.
constexpr std::uint64_t LIMIT = std::uint64_t{1} << 62;
// The most dimensions of one variable that the class interface can handle:
// it copies a variable's corner and edges into arrays of this length.
constexpr std::uint64_t MAX_VAR_DIMS = 1024;
// The longest name that the class interface can take: it copies names with
// their terminating zero into buffers of 256 bytes on the stack.
constexpr std::uint64_t MAX_NAME = 255;

// Sequential big-endian reader over the header. Every failure sticks; a
// header that claims more bytes than the file holds is told apart from one
// that breaks the format's rules.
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
    if (bytes > left()) ended_ = true;
    if (!ok()) return;
    if (std::fseek(file_, static_cast<long>(bytes), SEEK_CUR) != 0)
      mark_damaged();
  }
  // A count of items that take at least `each` bytes apiece. The netCDF
  // library allocates for the count before it reads the items, so a count
  // beyond what the rest of the file can hold is refused here as a header
  // that claims more than the file holds.
  void items(std::uint64_t n, std::uint64_t each) {
    if (ok() && n > left() / each) ended_ = true;
  }
  // Flags the header as damaged (a rule of the format broken, or a seek that
  // failed); later reads then read nothing.
  void mark_damaged() { bad_ = true; }

 private:
  std::uint64_t left() {
    const long here = std::ftell(file_);
    if (here < 0 || static_cast<std::uint64_t>(here) > size_) {
      bad_ = true;
      return 0;
    }
    return size_ - static_cast<std::uint64_t>(here);
  }

  std::FILE* file_;
  std::uint64_t size_;
  bool ended_ = false;
  bool bad_ = false;
};

std::uint64_t padded(std::uint64_t n) { return (n + 3) / 4 * 4; }

// Bytes per value of a type code of the given format version, 0 for a code
// that the version does not define: version 5 adds the unsigned and 64-bit
// integer types to the six of versions 1 and 2. (The netCDF library accepts
// some undefined codes and then fails on them with a signal.)
std::uint64_t type_size(std::uint64_t type, std::uint64_t version) {
  switch (type) {
    case 1:
    case 2:
      return 1;  // byte, char
    case 3:
      return 2;  // short
    case 4:
    case 5:
      return 4;  // int, float
    case 6:
      return 8;  // double
    default:
      break;
  }
  if (version != 5) return 0;
  switch (type) {
    case 7:
      return 1;  // ubyte
    case 8:
      return 2;  // ushort
    case 9:
      return 4;  // uint
    case 10:
    case 11:
      return 8;  // int64, uint64
    default:
      return 0;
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

// A list's tag and count: the tag must name the list, except that an empty
// list may carry any tag, as the library reads it.
std::uint64_t list_count(Header& h, std::uint64_t want, int count_bytes,
                         std::uint64_t each) {
  const std::uint64_t tag = h.uint(4);
  const std::uint64_t n = h.uint(count_bytes);
  if (n != 0 && tag != want) h.mark_damaged();
  h.items(n, each);
  return n;
}

// Skips a name.
void skip_name(Header& h, int count_bytes) {
  const std::uint64_t length = h.uint(count_bytes);
  h.skip(padded(length));
  if (h.ok() && length > MAX_NAME) h.mark_damaged();
}

// Skips an attribute list.
void skip_attributes(Header& h, int count_bytes, std::uint64_t version) {
  const auto cb = static_cast<std::uint64_t>(count_bytes);
  const std::uint64_t n = list_count(h, NC_ATTRIBUTE, count_bytes, 2 * cb + 4);
  for (std::uint64_t a = 0; a < n && h.ok(); ++a) {
    skip_name(h, count_bytes);
    const std::uint64_t size = type_size(h.uint(4), version);
    if (size == 0) return h.mark_damaged();
    h.skip(padded(times(size, h.uint(count_bytes))));
  }
}

enum class Verdict { FINE, SHORT, DAMAGED };

Verdict check_header(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return Verdict::FINE;  // the open of the library reports it
  long end = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
  if (end < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return Verdict::FINE;
  }
  const auto file_size = static_cast<std::uint64_t>(end);
  Header h(f, file_size);
  const std::uint64_t magic = h.uint(3);
  const std::uint64_t version = h.uint(1);
  if (h.ended()) {
    std::fclose(f);
    return magic == 0x434446 ? Verdict::SHORT : Verdict::FINE;
  }
  if (magic != 0x434446 || (version != 1 && version != 2 && version != 5)) {
    std::fclose(f);
    return Verdict::FINE;  // not a classic-format file: nothing to check here
  }
  const int count_bytes = version == 5 ? 8 : 4;
  const int offset_bytes = version == 1 ? 4 : 8;
  const auto cb = static_cast<std::uint64_t>(count_bytes);
  const auto ob = static_cast<std::uint64_t>(offset_bytes);
  // The installed library has no streaming mode: a record count of all ones
  // is taken as that many records.
  const std::uint64_t numrecs = h.uint(count_bytes);

  std::vector<std::uint64_t> dims;
  std::uint64_t record_dim = LIMIT;
  std::uint64_t n = list_count(h, NC_DIMENSION, count_bytes, 2 * cb);
  for (std::uint64_t d = 0; d < n && h.ok(); ++d) {
    skip_name(h, count_bytes);
    const std::uint64_t length = h.uint(count_bytes);
    if (length == 0 && record_dim == LIMIT) record_dim = d;
    dims.push_back(length);
  }
  skip_attributes(h, count_bytes, version);

  std::vector<Variable> vars;
  n = list_count(h, NC_VARIABLE, count_bytes, 4 * cb + 8 + ob);
  for (std::uint64_t v = 0; v < n && h.ok(); ++v) {
    skip_name(h, count_bytes);
    const std::uint64_t ndims = h.uint(count_bytes);
    h.items(ndims, cb);
    if (ndims > MAX_VAR_DIMS) h.mark_damaged();
    Variable var{false, 1, 0};
    for (std::uint64_t k = 0; k < ndims && h.ok(); ++k) {
      const std::uint64_t id = h.uint(count_bytes);
      if (id >= dims.size()) {
        h.mark_damaged();
        break;
      }
      if (k == 0 && id == record_dim) {
        var.record = true;
      } else {
        var.size = times(var.size, dims[id]);
      }
    }
    skip_attributes(h, count_bytes, version);
    const std::uint64_t size = type_size(h.uint(4), version);
    if (size == 0) h.mark_damaged();
    var.size = times(var.size, size);
    h.uint(count_bytes);  // the stored size, which overflows for big ones
    var.begin = h.uint(offset_bytes);
    vars.push_back(var);
  }
  std::fclose(f);
  // The library reads a header cut short as if zeros followed.
  if (h.ended()) return Verdict::SHORT;
  if (!h.ok()) return Verdict::DAMAGED;

  // One record holds a slab of every record variable, each padded to four
  // bytes; with a single record variable its slabs are not padded.
  std::uint64_t record_size = 0;
  int record_vars = 0;
  for (const Variable& var : vars)
    if (var.record) {
      record_size += padded(var.size);
      ++record_vars;
    }
  std::uint64_t needed = 0;
  for (const Variable& var : vars) {
    if (record_vars == 1 && var.record) record_size = var.size;
    // Without records a record variable needs nothing, wherever it begins.
    if (var.record && numrecs == 0) continue;
    std::uint64_t last = std::min(var.begin, LIMIT) + var.size;
    if (var.record) last += times(numrecs - 1, record_size);
    if (last > needed) needed = last;
  }
  return needed > file_size ? Verdict::SHORT : Verdict::FINE;
}

}  // namespace

bool is_truncated(const char* path) {
  return check_header(path) == Verdict::SHORT;
}

bool has_damaged_header(const char* path) {
  return check_header(path) == Verdict::DAMAGED;
}

void refuse_damaged_input(const char* path) {
  // One walk over the header gives both verdicts.
  switch (check_header(path)) {
    case Verdict::SHORT:
      fail(std::string("File ") + path + " is shorter than its header says");
    case Verdict::DAMAGED:
      fail(std::string("File ") + path + " has a damaged header");
    case Verdict::FINE:
      break;
  }
}

}  // namespace gridfile
