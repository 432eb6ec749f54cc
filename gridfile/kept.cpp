// The input's time axis and attributes carried into an output.
// Stands on: the grid library, the ending layer, the netCDF C and legacy
// C++ interfaces.
#include "gridfile/kept.h"

#include <netcdf.h>
#include <netcdfcpp.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "ending/ending.h"
#include "gridfile/attributes.h"
#include "gridfile/cf_axes.h"
#include "gridfile/gridfile.h"

namespace gridfile {

using ending::fail;

namespace {

// The classic type that keeps values of `type`: the type itself, or double.
nc_type classic_type(nc_type type) {
  // NC_BYTE to NC_DOUBLE are the consecutive codes 1 to 6, so one range check covers the classic
  // types. An NC_INT64 (code 10) becomes NC_DOUBLE, which holds integers exactly only up to 2^53.
  return type >= NC_BYTE && type <= NC_DOUBLE ? type : NC_DOUBLE;
}

[[noreturn]] void refuse_copy(const char* name) {
  fail(std::string("Failed writing the attribute ") + name +
       " kept from the input");
}

void put_text(int ncid, int varid, const char* name, const std::string& text) {
  // The length goes without a terminating zero, so the attribute holds just the characters of the
  // text.
  if (nc_put_att_text(ncid, varid, name, text.size(), text.data()) != NC_NOERR)
    refuse_copy(name);
}

// Copies attribute `name` of variable `in_var` of `in` (NC_GLOBAL for the
// file's own) to `out_var` of `out`, in a type that the classic format
// holds. Attributes of other types than numbers and text are left behind.
void copy_attribute(int in, int in_var, const char* name, int out,
                    int out_var) {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  // An attribute that cannot be inquired is skipped without a message; only a failed transfer
  // further down ends the run.
  if (nc_inq_att(in, in_var, name, &type, &length) != NC_NOERR) return;
  // The classic format has no string type, so an NC_STRING attribute also leaves as characters,
  // through text_attribute. When that gives no text, the attribute is left out.
  if (type == NC_CHAR || type == NC_STRING) {
    std::string text;
    if (text_attribute(in, in_var, name, text))
      put_text(out, out_var, name, text);
    return;
  }
  if (!is_number_type(type)) return;
  // A type that needs no change is copied by the library without conversion. Any other number type
  // passes through doubles below, the same choice that classic_type makes for the variables, so a
  // kept _FillValue still has the type of its variable, as netCDF demands.
  if (classic_type(type) == type) {
    if (nc_copy_att(in, in_var, name, out, out_var) != NC_NOERR)
      refuse_copy(name);
    return;
  }
  std::vector<double> values(length);
  if (nc_get_att_double(in, in_var, name, values.data()) != NC_NOERR ||
      nc_put_att_double(out, out_var, name, NC_DOUBLE, length, values.data()) !=
          NC_NOERR)
    refuse_copy(name);
}

// Attributes of the data variable that no longer hold for an output.
bool left_behind(const char* name) {
  // The packing and range entries describe the numbers as the input stores them. The entries from
  // "coordinates" on refer to other variables, which define_kept does not bring along for the data
  // variable. MISSING_VALUE must stay in the list: define_layout has already declared its own
  // value, and a copy would replace it.
  static const char* const NAMES[] = {
      "scale_factor", "add_offset",    "valid_min",           "valid_max",
      "valid_range",  "actual_range",  MISSING_VALUE,         "coordinates",
      "grid_mapping", "cell_measures", "ancillary_variables", "bounds"};
  // This also holds back the input's _FillValue, which would otherwise replace the one from
  // declare_missing_value.
  if (name[0] == '_') return true;
  for (const char* n : NAMES)
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

// Copies every attribute of `in_var` that `keep` takes.
template <typename Keep>
void copy_attributes(int in, int in_var, int out, int out_var, Keep keep) {
  int natts = 0;
  if (in_var == NC_GLOBAL ? nc_inq_natts(in, &natts) != NC_NOERR
                          : nc_inq_varnatts(in, in_var, &natts) != NC_NOERR)
    return;
  for (int k = 0; k < natts; ++k) {
    char name[NC_MAX_NAME + 1] = {};
    if (nc_inq_attname(in, in_var, k, name) != NC_NOERR) continue;
    if (keep(name)) copy_attribute(in, in_var, name, out, out_var);
  }
}

// A variable of the input and the facts find_kept needs of it.
struct Shape {
  // dims has room for the most dimensions the library allows, since nc_inq_var writes all the ids
  // without being told the size of the array.
  nc_type type = NC_NAT;
  int ndims = 0;
  int dims[NC_MAX_VAR_DIMS] = {};
};
bool shape_of(int ncid, int varid, Shape& s) {
  return nc_inq_var(ncid, varid, nullptr, &s.type, &s.ndims, s.dims, nullptr) ==
             NC_NOERR &&
         is_number_type(s.type);
}

// "<date and time>: <command line>", the date and time in local time as
// the common netCDF operators write it.
std::string history_line(int argc, char** argv) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char when[64] = "";
  // Stays empty when the local time cannot be had; the line then begins with the colon.
  if (localtime_r(&now, &local) != nullptr)
    std::strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y", &local);
  std::string line = std::string(when) + ":";
  for (int k = 0; k < argc; ++k) {
    const char* arg = argv[k];
    // The program is named without its directory: "/usr/bin/tool" gives "tool". The other
    // arguments are joined by spaces and not quoted.
    if (k == 0 && std::strrchr(arg, '/') != nullptr)
      arg = std::strrchr(arg, '/') + 1;
    line += std::string(" ") + arg;
  }
  return line;
}

// Copies the values of input variable `in_var` into `out_var`, whose type
// is `type`: `count` gives the edge lengths. Ends the run with `failure`.
void copy_values(int in, int in_var, int out, int out_var, nc_type type,
                 const std::vector<std::size_t>& count,
                 const char* failure =
                     "Failed writing the time values kept from the input") {
  std::size_t n = 1;
  for (std::size_t c : count) n *= c;
  // With zero records there is nothing to move, and that counts as success.
  if (n == 0) return;
  const std::vector<std::size_t> start(count.size(), 0);
  std::size_t size = 0;
  bool done = false;
  nc_type stored = NC_NAT;
  // The types differ when classic_type chose double for the output, for example for a 64-bit
  // integer time axis.
  if (nc_inq_vartype(in, in_var, &stored) == NC_NOERR && stored != type) {
    // Kept as double: the netCDF library converts.
    std::vector<double> buffer(n);
    done = nc_get_vara_double(in, in_var, start.data(), count.data(),
                              buffer.data()) == NC_NOERR &&
           nc_put_vara_double(out, out_var, start.data(), count.data(),
                              buffer.data()) == NC_NOERR;
  } else if (nc_inq_type(out, type, nullptr, &size) == NC_NOERR) {
    // nc_get_vara and nc_put_vara move values in each variable's own type. Both types are equal
    // here, so the bytes pass unchanged and no value is rounded.
    std::vector<unsigned char> buffer(n * size);
    done = nc_get_vara(in, in_var, start.data(), count.data(), buffer.data()) ==
               NC_NOERR &&
           nc_put_vara(out, out_var, start.data(), count.data(),
                       buffer.data()) == NC_NOERR;
  }
  if (!done) fail(failure);
}

// The attributes of a kept coordinate variable: all but the library's own
// (a _FillValue stays), and "bounds" only with `with_bounds`.
bool kept_coordinate_attribute(const char* name, bool with_bounds) {
  // Without the bounds variable, a copied "bounds" would name something the output does not have.
  if (std::strcmp(name, "bounds") == 0) return with_bounds;
  return name[0] != '_' || std::strcmp(name, FILL_VALUE) == 0;
}

}  // namespace

Kept find_kept(const NcFile& in, const char* path, const char* var_name,
               const KeepOptions& options, int argc, char** argv,
               const FieldShape* fields) {
  Kept kept;
  if (!options.time && !options.attributes) return kept;
  if (options.time && fields != nullptr && !fields->time)
    fail(std::string("Variable \"") + var_name + "\" of " + path +
         " has no time dimension: --keep-time has no time axis to keep");
  const int ncid = in.id();
  // Only the id is stored, so the input must stay open until define_kept and write_time have run.
  kept.ncid = ncid;
  if (options.attributes) {
    nc_inq_varid(ncid, var_name, &kept.data_varid);
    // The time stamp is taken here, not when the history is written.
    kept.history = history_line(argc, argv);
  }
  if (!options.time) return kept;

  int time_dim = -1;
  int varid = -1;
  Shape time;
  // The order matters: find_time_axis supplies the ids that the later tests use.
  if (!find_time_axis(ncid, time_dim, varid) || !shape_of(ncid, varid, time) ||
      time.ndims != 1 || time.dims[0] != time_dim)
    fail(std::string("Variable \"time\" of ") + path +
         " is not one-dimensional over the dimension \"time\": --keep-time "
         "cannot keep it");
  // Set only after the checks above; a value of 0 or more is what time_type, define_kept and
  // write_time take as the sign of a kept axis.
  kept.time_varid = varid;
  kept.time_type = classic_type(time.type);

  // The bounds, where "bounds" names a variable over (time, <dimension>).
  std::string name;
  int bounds = -1;
  Shape shape;
  // Bounds that are absent or of another form do not end the run: the time axis is kept without
  // them, and define_kept then drops the "bounds" attribute too.
  if (!text_attribute(ncid, varid, "bounds", name) ||
      nc_inq_varid(ncid, name.c_str(), &bounds) != NC_NOERR ||
      !shape_of(ncid, bounds, shape) || shape.ndims != 2 ||
      shape.dims[0] != time_dim)
    return kept;
  char dim_name[NC_MAX_NAME + 1] = {};
  std::size_t length = 0;
  if (nc_inq_dim(ncid, shape.dims[1], dim_name, &length) != NC_NOERR)
    return kept;
  const char* level = fields != nullptr ? fields->level.c_str() : "";
  // The output defines these names itself, and a netCDF file cannot hold two dimensions or two
  // variables of one name. Bounds over (time, lat), for example, are refused here, before anything
  // is defined. An empty level name is passed over.
  for (const char* taken : {LAT, LON, TIME, var_name, level})
    if (*taken != '\0' && (name == taken || std::strcmp(dim_name, taken) == 0))
      fail("Bounds variable \"" + name + "\" of " + path +
           " cannot be kept: its name or its dimension's is one of the "
           "output's");
  // Set once nothing can fail any more, so an id of 0 or more means that the other bounds fields
  // are filled as well.
  kept.bounds_varid = bounds;
  kept.bounds_type = classic_type(shape.type);
  kept.bounds_name = name;
  kept.bounds_dim = dim_name;
  kept.bounds_length = static_cast<long>(length);
  return kept;
}

int time_type(const Kept* kept) {
  // NC_INT suits the counted months 1..n of write_time_axis. define_layout creates "time" with
  // this type, and write_time later copies with the same kept->time_type.
  return kept != nullptr && kept->time_varid >= 0 ? kept->time_type : NC_INT;
}

// Runs at the end of define_layout, while `out` is still in define mode, as new attributes and
// variables require.
void define_kept(NcFile& out, const Layout& layout, const Kept& kept) {
  const int in = kept.ncid;
  const int ncid = out.id();
  // layout.time is not null here as long as find_kept was given the same shape as define_layout,
  // since it refuses to keep time for fields without it.
  if (kept.time_varid >= 0) {
    const bool with_bounds = kept.bounds_varid >= 0;
    copy_attributes(in, kept.time_varid, ncid, layout.time->id(),
                    [&](const char* name) {
                      return kept_coordinate_attribute(name, with_bounds);
                    });
    if (with_bounds) {
      NcDim* dim = out.add_dim(kept.bounds_dim.c_str(), kept.bounds_length);
      NcVar* bounds = out.add_var(kept.bounds_name.c_str(),
                                  static_cast<NcType>(kept.bounds_type),
                                  out.get_dim(TIME), dim);
      copy_attributes(
          in, kept.bounds_varid, ncid, bounds->id(), [](const char* name) {
            return name[0] != '_' || std::strcmp(name, FILL_VALUE) == 0;
          });
    }
  }
  if (kept.data_varid >= 0) {
    copy_attributes(in, kept.data_varid, ncid, layout.data->id(),
                    [](const char* name) { return !left_behind(name); });
    // "history" is left out because it is put together below.
    copy_attributes(in, NC_GLOBAL, ncid, NC_GLOBAL, [](const char* name) {
      return name[0] != '_' && std::strcmp(name, "history") != 0;
    });
    std::string history = kept.history;
    std::string earlier;
    // The newest line comes first, with the input's history below it after a line break.
    if (text_attribute(in, NC_GLOBAL, "history", earlier) && !earlier.empty())
      history += "\n" + earlier;
    put_text(ncid, NC_GLOBAL, "history", history);
  }
}

void write_time(const Kept* kept, NcFile& out, const Layout& layout, long n) {
  // The plain axis goes through the class interface, which leaves define mode by itself. The
  // copies below call the C library directly, so `out` must already be in data mode. The input
  // must also hold at least n records, or the read fails and ends the run.
  if (kept == nullptr || kept->time_varid < 0) {
    write_time_axis(layout.time, n);
    return;
  }
  const std::size_t records = static_cast<std::size_t>(n);
  copy_values(kept->ncid, kept->time_varid, out.id(), layout.time->id(),
              kept->time_type, {records});
  if (kept->bounds_varid < 0) return;
  int bounds = -1;
  // Layout has no member for the bounds, so the variable that define_kept added is found again by
  // name.
  if (nc_inq_varid(out.id(), kept->bounds_name.c_str(), &bounds) != NC_NOERR)
    fail("Failed writing the time values kept from the input");
  // With 24 records and a bounds length of 2, this moves 48 values.
  copy_values(kept->ncid, kept->bounds_varid, out.id(), bounds,
              kept->bounds_type,
              {records, static_cast<std::size_t>(kept->bounds_length)});
}

NcVar* define_level(NcFile& out, NcDim* dim, const FieldShape& shape) {
  // A null result leaves the level dimension without a coordinate variable, and write_levels then
  // writes nothing.
  if (shape.level_varid < 0) return nullptr;
  nc_type type = NC_NAT;
  if (nc_inq_vartype(shape.ncid, shape.level_varid, &type) != NC_NOERR)
    return nullptr;
  // Sharing the dimension's name is what makes this its coordinate variable.
  NcVar* var =
      out.add_var(dim->name(), static_cast<NcType>(classic_type(type)), dim);
  copy_attributes(
      shape.ncid, shape.level_varid, out.id(), var->id(),
      [](const char* name) { return kept_coordinate_attribute(name, false); });
  return var;
}

void write_levels(NcFile& out, const Layout& layout, const FieldShape& shape) {
  if (layout.level == nullptr) return;
  // The type is read back from the output variable, so copy_values sees the choice define_level
  // made. `shape` must be the one given to define_layout, with its input still open.
  copy_values(shape.ncid, shape.level_varid, out.id(), layout.level->id(),
              static_cast<nc_type>(layout.level->type()),
              {static_cast<std::size_t>(shape.levels)},
              "Failed writing the level values kept from the input");
}

}  // namespace gridfile
