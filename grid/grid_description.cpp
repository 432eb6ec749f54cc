// Grid description texts (lonlat and gaussian) and the Gaussian latitudes.
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "grid/target_grid.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// The keys of a description with the words of their values, keys in lower
// case; a key given twice is remembered in `twice`.
struct Description {
  // A key written with nothing after its '=' is still present, with an empty word list; that
  // differs from an absent key, for which find() gives nullptr.
  std::map<std::string, std::vector<std::string>> keys;
  std::string twice;

  const std::vector<std::string>* find(const char* key) const {
    const auto it = keys.find(key);
    return it == keys.end() ? nullptr : &it->second;
  }
};

std::string lower(std::string s) {
  // std::tolower takes an int that must be EOF or fit an unsigned char, so a negative char is
  // converted first; passing it directly would be undefined.
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trimmed(const std::string& s) {
  // The '\r' is trimmed as well, so a text with CRLF line ends gives the same keys as one with LF.
  // A string of blanks alone gives "".
  const std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// The lines of `text`, each without its comment.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    lines.push_back(line);
  }
  return lines;
}

// A line without '=' continues the value of the key before it: "xvals = 0 10" followed by "20 30"
// leaves four words under xvals. Words ahead of the first key are dropped.
Description parse(const std::string& text) {
  Description d;
  std::vector<std::string>* values = nullptr;
  for (const std::string& line : lines_of(text)) {
    std::string rest = line;
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) {
      const std::string key = lower(trimmed(line.substr(0, eq)));
      if (d.keys.count(key) != 0 && d.twice.empty()) d.twice = key;
      // The pointer outlives this iteration so that continuation lines can append through it;
      // inserting further keys into a std::map does not move the vector it points to.
      values = &d.keys[key];
      values->clear();
      rest = line.substr(eq + 1);
    }
    if (values == nullptr) continue;
    std::istringstream words(rest);
    std::string w;
    while (words >> w) values->push_back(w);
  }
  return d;
}

// The word as a finite number, all of it.
bool number(const std::string& word, double& value) {
  char* end = nullptr;
  // The end pointer shows where the conversion stopped: "10x" stops at the x and is refused, and
  // "1e999" overflows to infinity and fails the finite test.
  value = std::strtod(word.c_str(), &end);
  return end != word.c_str() && *end == '\0' && std::isfinite(value);
}

// One number under `key`: false with `fault` set when the key holds other
// than one number; `given` says whether the key is there at all.
bool one_number(const Description& d, const char* key, double& value,
                bool& given, std::string& fault) {
  const std::vector<std::string>* v = d.find(key);
  // An absent key is no fault here: the call succeeds with `given` false and `value` untouched,
  // and the caller decides whether it can do without.
  given = v != nullptr;
  if (!given) return true;
  if (v->size() != 1 || !number((*v)[0], value)) {
    fault = std::string("Grid description: ") + key + " should be a number";
    return false;
  }
  return true;
}

bool size_of(const Description& d, const char* key, long long& n,
             std::string& fault) {
  double value = 0;
  bool given = false;
  if (!one_number(d, key, value, given, fault)) return false;
  // The range is tested before the conversion to an integer, and the upper limit lets callers
  // narrow n to int. "2e1" passes as 20; "2.5" and "0" are refused.
  if (!given || !(value >= 1 && value <= INT_MAX) ||
      value != std::floor(value)) {
    fault = std::string("Grid description: ") + key +
            " should be given as a whole number of at least 1";
    return false;
  }
  n = static_cast<long long>(value);
  return true;
}

bool into_floats(const std::vector<double>& v, std::vector<float>& out,
                 std::string& fault) {
  out.resize(v.size());
  for (std::size_t k = 0; k < v.size(); ++k) {
    // The magnitude is compared in double before narrowing, because converting a double beyond the
    // float range is undefined. A finite word such as 1e300 is refused here.
    if (!(std::fabs(v[k]) <= static_cast<double>(FLT_MAX))) {
      fault = "Target longitudes and latitudes should be finite";
      return false;
    }
    out[k] = static_cast<float>(v[k]);
  }
  return true;
}

// One axis, 'x' or 'y', of n values: from `vals`, or from `first` and
// `inc` (first + k * inc in double precision). `default_inc` > 0 stands in
// for missing first (0) and inc; 0 means both are needed (inc not for one
// value).
bool read_axis(const Description& d, char name, long long n, double default_inc,
               std::vector<float>& out, std::string& fault) {
  const std::string vals_key = std::string(1, name) + "vals";
  const std::string first_key = std::string(1, name) + "first";
  const std::string inc_key = std::string(1, name) + "inc";
  const std::vector<std::string>* vals = d.find(vals_key.c_str());
  double first = 0, inc = 0;
  bool has_first = false, has_inc = false;
  if (!one_number(d, first_key.c_str(), first, has_first, fault) ||
      !one_number(d, inc_key.c_str(), inc, has_inc, fault))
    return false;
  std::vector<double> values;
  if (vals != nullptr) {
    if (has_first || has_inc) {
      fault = "Grid description: give " + vals_key + " or " + first_key +
              " and " + inc_key + ", not both";
      return false;
    }
    // The count is checked against n first, so the axis always has as many values as the size key
    // announced.
    if (static_cast<long long>(vals->size()) != n) {
      fault = "Grid description: " + vals_key + " holds " +
              std::to_string(vals->size()) + " values, " + name + "size " +
              std::to_string(n);
      return false;
    }
    values.resize(vals->size());
    for (std::size_t k = 0; k < vals->size(); ++k)
      if (!number((*vals)[k], values[k])) {
        fault = "Grid description: " + vals_key + " should hold numbers";
        return false;
      }
    return into_floats(values, out, fault);
  }
  // The default applies only when both keys are absent. With xsize 4 on a gaussian grid the step
  // is 360 / 4 = 90, giving 0, 90, 180, 270; xfirst alone does not bring the default step in.
  if (default_inc > 0 && !has_first && !has_inc) {
    has_first = has_inc = true;
    first = 0;
    inc = default_inc;
  }
  if (!has_first || (!has_inc && n > 1)) {
    fault = "Grid description: give " + vals_key + ", or " + first_key +
            " and " + inc_key;
    return false;
  }
  values.resize(static_cast<std::size_t>(n));
  // Each value is computed from `first` directly instead of by repeated addition, so rounding
  // errors do not build up along the axis.
  for (long long k = 0; k < n; ++k)
    values[static_cast<std::size_t>(k)] = first + static_cast<double>(k) * inc;
  return into_floats(values, out, fault);
}

}  // namespace

// Only the presence of the key is tested, not its value, so a text with an unsupported gridtype
// still counts as a description and gets its refusal from read_grid_description().
bool is_grid_description(const std::string& text) {
  for (const std::string& line : lines_of(text)) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos &&
        lower(trimmed(line.substr(0, eq))) == "gridtype")
      return true;
  }
  return false;
}

// Returns "" on success and a one-line refusal otherwise. The axes are built in a local grid and
// moved out at the end, so `grid` is unchanged after a refusal.
std::string read_grid_description(const std::string& text, TargetGrid& grid) {
  const Description d = parse(text);
  if (!d.twice.empty()) return "Grid description: " + d.twice + " given twice";
  const std::vector<std::string>* type = d.find("gridtype");
  const std::string gridtype =
      type != nullptr && type->size() == 1 ? lower((*type)[0]) : "";
  const bool gaussian = gridtype == "gaussian";
  if (gridtype != "lonlat" && !gaussian)
    return "Grid description: gridtype should be lonlat or gaussian";
  std::string fault;
  long long nx = 0, ny = 0;
  if (!size_of(d, "xsize", nx, fault) || !size_of(d, "ysize", ny, fault))
    return fault;
  // Dividing avoids forming a product that is too large; ny is at least 1 after size_of(). For ny
  // = 2 the largest nx accepted is 1073741823.
  if (nx > INT_MAX / ny)
    return "Grid description: " + std::to_string(nx) + " x " +
           std::to_string(ny) + " cells are more than the grid library holds";
  double size = 0;
  bool has_size = false;
  if (!one_number(d, "gridsize", size, has_size, fault)) return fault;
  if (has_size && size != static_cast<double>(nx * ny))
    return "Grid description: gridsize should be xsize * ysize";
  TargetGrid g;
  if (!read_axis(d, 'x', nx, gaussian ? 360.0 / static_cast<double>(nx) : 0.0,
                 g.lon, fault))
    return fault;
  // A gaussian grid with yvals goes through read_axis() like any other, which also refuses yfirst
  // or yinc beside them.
  if (gaussian && d.find("yvals") == nullptr) {
    if (d.find("yfirst") != nullptr || d.find("yinc") != nullptr)
      return "Grid description: a gaussian grid takes its latitudes from "
             "ysize or yvals, not yfirst and yinc";
    if (!into_floats(gaussian_latitudes(static_cast<int>(ny)), g.lat, fault))
      return fault;
  } else if (!read_axis(d, 'y', ny, 0.0, g.lat, fault)) {
    return fault;
  }
  grid = std::move(g);
  return "";
}

// Gives n latitudes in degrees from north to south, the arcsines of the roots of P_n; empty for n
// of 0 or less. The roots are symmetric about 0, so only the northern half is solved and then
// mirrored: n = 2 solves x = 0.57735 once and gives about 35.26 and -35.26.
std::vector<double> gaussian_latitudes(int n) {
  std::vector<double> lat(static_cast<std::size_t>(n > 0 ? n : 0));
  for (int k = 0; k < (n + 1) / 2; ++k) {
    // The root nearest the north pole first: a first guess, then Newton
    // steps on the Legendre polynomial P_n (by its recurrence) until they
    // no longer move it.
    double x = std::cos(PI * (k + 0.75) / (n + 0.5));
    for (int step = 0; step < 20; ++step) {
      // These are P_0 and P_1, so for n = 1 the recurrence loop does not run and p1 is already the
      // polynomial wanted.
      double p0 = 1.0, p1 = x;
      for (int m = 2; m <= n; ++m) {
        const double p2 = ((2.0 * m - 1.0) * x * p1 - (m - 1.0) * p0) / m;
        p0 = p1;
        p1 = p2;
      }
      // p1 is P_n(x) and p0 P_(n-1)(x).
      const double derivative = n * (x * p1 - p0) / (x * x - 1.0);
      // The derivative comes from the identity (x * x - 1) P_n'(x) = n (x P_n(x) - P_(n-1)(x)),
      // which needs no second recurrence but divides by zero at x = 1 or -1; the first guess lies
      // strictly between them.
      const double dx = p1 / derivative;
      x -= dx;
      // The limit is close to double rounding, so the cap of 20 steps ends the loop should the
      // correction keep hovering above it.
      if (std::fabs(dx) <= 1e-15) break;
    }
    // An odd degree has the root 0: the equator.
    const double degrees = 2 * k + 1 == n ? 0.0 : std::asin(x) * 180.0 / PI;
    lat[static_cast<std::size_t>(k)] = degrees;
    // For odd n the middle k writes the same element twice, leaving -0.0, which compares equal to
    // 0.
    lat[static_cast<std::size_t>(n - 1 - k)] = -degrees;
  }
  return lat;
}
