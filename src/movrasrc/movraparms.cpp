// The MOVRA parameter file reader: the ESTIMATION DESCRIPTION and its
// checks, a test read of the HESK parameter file and its data, the blocks of
// start values and masks, increments, proposal scales and groups, and the
// user's lines.
#include "movraparms.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "cutstr.h"
#include "datread.h"
#include "fields.h"
#include "fmt.h"
#include "liberr.h"
#include "parmfile.h"
#include "prop_groups.h"
#include "report_detail.h"
#include "starbox.h"

namespace movra {

namespace {

// The value field of a scalar line: columns 1 to 12.
constexpr std::size_t columns = 12;

using hesk::fields::is_space;
using hesk::fields::leading_number;

// Title matcher: true for a line that holds the title as a substring.
class keyword {
private:
  std::string title;

public:
  keyword() : title() {}
  keyword(const keyword& k) : title(k.title) {}
  std::string set_keyword(const char* t) {
    title = t;
    return title;
  }
  bool operator()(const std::string& line) const { return hesk::fields::holds_title(line, title); }
};

// Index of the first line that holds kw's title, lines.size() when none does.
std::size_t find_title(const std::vector<std::string>& lines, const keyword& kw) {
  return static_cast<std::size_t>(std::find_if(lines.begin(), lines.end(), kw) - lines.begin());
}

// The leading integer of s, base 10, like strtol. A value outside int
// clears in_range and is clamped, so it can neither wrap nor pass as
// another number.
int int_of(const std::string& s, bool& in_range) {
  return hesk::fields::int_value(hesk::fields::leading_int(s), in_range);
}

int field_int(const std::string& line, bool& in_range) {
  return hesk::fields::int_value(hesk::fields::int_field(line, columns), in_range);
}

// A flag: the integer value field, nonzero is true.
bool field_flag(const std::string& line, bool& in_range) { return field_int(line, in_range) != 0; }

double field_double(const std::string& line) { return hesk::fields::double_field(line, columns); }

// True when the whole word, read as a C string (up to a NUL byte), is one
// finite number.
bool is_number(const std::string& word) { return hesk::fields::numeric(word.c_str()); }

// Last character of s that is not whitespace; a blank when there is none.
[[maybe_unused]] char last_char(std::string s) { return hesk::fields::last_char(s); }

// Splits a start-value line into its value and mask words; a line with
// fewer than two words is repaired with warnings.
std::pair<std::string, std::string> find_ss(std::string line) {
  const std::string quoted = "\"" + line + "\"";
  const std::size_t n = line.size();
  std::size_t p = 0;
  while (p < n && is_space(line[p]))
    ++p;
  if (p >= n) {
    liberr::warn("Warning, movraparms, cannot interpret this line: " + quoted);
    liberr::warn("Warning, movraparms, 0 1 substituted for " + quoted);
    return std::make_pair(std::string("0"), std::string("1"));
  }
  std::size_t b = p;
  while (p < n && !is_space(line[p]))
    ++p;
  const std::string first = line.substr(b, p - b);
  while (p < n && is_space(line[p]))
    ++p;
  if (p >= n) {
    liberr::warn("Warning, movraparms, cannot interpret this line: " + quoted);
    liberr::warn("Warning, movraparms, " + first + " 1 substituted for " + quoted);
    if (!is_number(first))
      liberr::error("Error, movraparms, cannot read this as numeric: " + line);
    return std::make_pair(first, std::string("1"));
  }
  b = p;
  while (p < n && !is_space(line[p]))
    ++p;
  const std::string second = line.substr(b, p - b);
  if (!is_number(first) || !is_number(second))
    liberr::error("Error, movraparms, cannot read line as numeric: " + line);
  return std::make_pair(first, second);
}

// Validity of the ESTIMATION DESCRIPTION record, first failure first.
// The seeds that the generator maps to its absorbing state 0 (the
// multiples of 2^31 - 1) fail with the other integer fields, before the
// incfac warning; non-finite factors fail.
bool check_estparms(estparms e) {
  if (e.pname.size() != 12)
    return false;
  if (e.movraver != 2.0)
    return false;
  if (e.objtype < 0 || e.objtype > 3)
    return false;
  if (e.proptype < 0 || e.proptype > 1)
    return false;
  if (e.lsim < 0 || e.nfile < 0 || e.lrho < 0)
    return false;
  if (e.seed % 2147483647 == 0)
    return false;
  if (!(e.incfac > 0.0) || !std::isfinite(e.incfac))
    return false;
  if ((e.incfac * 5.0) / e.incfac != 5.0)
    liberr::warn("Warning, check_estparms, incfac not a (fractional) power of two");
  if (!(e.sclfac > 0.0) || !std::isfinite(e.sclfac))
    return false;
  if (!(e.temperature > 0.0) || !std::isfinite(e.temperature))
    return false;
  return true;
}

// A copy of line without its first ntok words (libcpp::cutstr), blanks
// before the rest kept.
std::string tail_after(const std::string& line, int ntok) {
  std::string s = line;
  for (int k = 0; k < ntok; ++k)
    libcpp::cutstr(s);
  return s;
}

// The lrho lines after a block's title, each a number times factor that must
// be finite and positive, into v; the text after each number into tails.
void read_scaled_block(const std::vector<std::string>& L, const keyword& kw,
                       const std::string& block, int lrho, double factor, realmat& v,
                       std::vector<std::string>& tails) {
  v.resize(lrho, 1);
  const std::size_t nL = L.size();
  const std::size_t t = find_title(L, kw);
  if (t >= nL || nL - t - 1 < static_cast<std::size_t>(lrho))
    liberr::error("Error, movraparms, " + block);
  for (int i = 1; i <= lrho; ++i) {
    const std::string& line = L[t + static_cast<std::size_t>(i)];
    v[i] = leading_number(line) * factor;
    if (!(v[i] > 0.0) || !std::isfinite(v[i]))
      liberr::error("Error, movraparms, " + block);
    tails.push_back(tail_after(line, 1));
  }
}

// Whether datread takes the first k observations of the data of dp.
bool reads_observations(hesk::datparms dp, int k) {
  dp.n = k;
  hesk::datread dr;
  dr.initialize(dp);
  realmat X;
  return dr.read_data(X);
}

// The warning that names the data file of dp, which datread refused, and
// where its data went wrong. The first observation datread cannot take is
// found by bisection over the observation counts it does take (its own
// rule, so no second parser can disagree with it), then its line in the
// file. A field list that datread refuses whatever the lines hold has
// already been warned about; then only the file is named.
std::string data_fault(const hesk::datparms& dp) {
  const std::string file = dp.dsn;
  {
    std::ifstream in(file.c_str());
    if (!in)
      return "Warning, movraparms, cannot open data file " + file;
  }
  std::vector<int> fields;
  for (int i = 1; i <= len(dp.fields); ++i)
    fields.push_back(dp.fields[i]);
  std::sort(fields.begin(), fields.end());
  if (static_cast<int>(fields.size()) != dp.M ||
      std::adjacent_find(fields.begin(), fields.end()) != fields.end())
    return "Warning, movraparms, cannot read data file " + file;

  int good = 0;   // datread takes this many observations
  int bad = dp.n; // but not this many
  while (bad - good > 1) {
    const int mid = good + (bad - good) / 2;
    if (reads_observations(dp, mid))
      good = mid;
    else
      bad = mid;
  }

  // Line of observation bad, the bad-th line that is not blank.
  std::ifstream in(file.c_str());
  int line_number = 0;
  int seen = 0;
  for (std::string line; seen < bad && std::getline(in, line);) {
    ++line_number;
    if (std::any_of(line.begin(), line.end(), [](char c) { return !is_space(c); }))
      ++seen;
  }
  if (in.bad())
    return "Warning, movraparms, cannot read data file " + file;
  if (seen < bad)
    return "Warning, movraparms, data file " + file + " ends after " + std::to_string(good) +
           " of " + std::to_string(dp.n) + " observations";
  return "Warning, movraparms, bad data in " + file + " at line " + std::to_string(line_number) +
         ", observation " + std::to_string(bad);
}

} // namespace

movraparms::movraparms()
    : pfhist(), ep(), data(), rho(), rho_mask(), rho_increment(), prop_scale(), prop_groups(),
      user_lines(), group_lines(), start_tails(), scale_tails(), incr_tails(), parms_ok(false) {}

movraparms::~movraparms() = default;

bool movraparms::read_parms(const char* filename, std::ostream& detail) {
  pfhist.clear();
  user_lines.clear();
  group_lines.clear();
  start_tails.clear();
  scale_tails.clear();
  incr_tails.clear();

  std::ifstream fin(filename);
  if (!fin) {
    parms_ok = false;
    return false;
  }
  std::vector<std::string> L;
  for (std::string line; std::getline(fin, line);)
    L.push_back(line);
  fin.close();

  read_history(L);
  if (!read_estimation(L, detail)) {
    parms_ok = false;
    return false;
  }
  read_hesk(detail);
  intvec fixed;
  intvec active;
  read_start_values(L, detail, fixed, active);
  read_increments(L, detail);
  read_scaling(L, detail);
  read_user_lines(L, detail);

  // Proposal groups: group 0 of the fixed parameters, then the block's
  // groups or one group per free parameter.
  keyword kw;
  kw.set_keyword("PROPOSAL GROUPING");
  const std::size_t t = find_title(L, kw);
  build_prop_groups(L, t, rho, prop_scale, fixed, active, ep.print, detail, prop_groups,
                    group_lines);

  parms_ok = true;
  return true;
}

// PARMFILE HISTORY: seven header lines, then the "#" lines kept.
void movraparms::read_history(const std::vector<std::string>& L) {
  const std::size_t nL = L.size();
  keyword kw;
  const std::string block = kw.set_keyword("PARMFILE HISTORY");
  const std::size_t t = find_title(L, kw);
  if (t < nL) {
    if (nL - t - 1 < 7)
      liberr::error("Error, movraparms, " + block);
    for (std::size_t k = t + 8; k < nL && !L[k].empty() && L[k][0] == '#'; ++k)
      pfhist.push_back(L[k]);
  }
}

// ESTIMATION DESCRIPTION, echoed with the input when print is set; false
// when the block is absent or fails its test.
bool movraparms::read_estimation(const std::vector<std::string>& L, std::ostream& detail) {
  const std::size_t nL = L.size();
  keyword kw;
  const std::string block = kw.set_keyword("ESTIMATION DESCRIPTION");
  const std::size_t t = find_title(L, kw);
  if (t >= nL)
    return false;
  if (nL - t - 1 < 14)
    liberr::error("Error, movraparms, " + block);
  bool ints_in_range = true;
  ep.pname = hesk::fields::window(L[t + 1], columns);
  ep.movraver = field_double(L[t + 2]);
  {
    std::string s = L[t + 3];
    ep.score = libcpp::cutstr(s);
  }
  ep.objtype = field_int(L[t + 4], ints_in_range);
  ep.proptype = field_int(L[t + 5], ints_in_range);
  ep.print = field_flag(L[t + 6], ints_in_range);
  ep.seed = field_int(L[t + 7], ints_in_range);
  ep.lsim = field_int(L[t + 8], ints_in_range);
  ep.nfile = field_int(L[t + 9], ints_in_range);
  ep.lrho = field_int(L[t + 10], ints_in_range);
  ep.incfac = field_double(L[t + 11]);
  ep.sclfac = field_double(L[t + 12]);
  ep.temperature = field_double(L[t + 13]);
  ep.kilse = field_flag(L[t + 14], ints_in_range);

  if (ep.print) {
    detail << libcpp::starbox("/Input MOVRA parmfile//", '/') << '\n';
    for (const std::string& line : L)
      detail << line << '\n';
    detail.flush();
    detail << libcpp::starbox("/MOVRA parmfile interpretation//", '/') << '\n';
    detail << '\n' << block << '\n';
    detail << std::boolalpha;
    detail << "\t pname = " << ep.pname << '\n';
    detail << "\t movraver = " << libcpp::fmt('f', 3, 1, ep.movraver) << '\n';
    detail << "\t score = " << ep.score << '\n';
    detail << "\t objtype = " << ep.objtype << '\n';
    detail << "\t proptype = " << ep.proptype << '\n';
    detail << "\t print = " << ep.print << '\n';
    detail << "\t seed = " << ep.seed << '\n';
    detail << "\t lsim = " << ep.lsim << '\n';
    detail << "\t nfile = " << ep.nfile << '\n';
    detail << "\t lrho = " << ep.lrho << '\n';
    detail << "\t incfac = " << ep.incfac << " (should have exact binary representation)\n";
    detail << "\t sclfac = " << ep.sclfac << '\n';
    detail << "\t temperature = " << ep.temperature << '\n';
    detail << "\t kilse = " << ep.kilse << '\n';
    detail.flush();
  }

  // An integer field outside int fails with the integer tests, before
  // the incfac warning of check_estparms.
  if (!ints_in_range || !check_estparms(ep)) {
    liberr::warn("Warning, bad or too few items in " + block);
    return false;
  }
  return true;
}

// The HESK parameter file that the record names, and its data.
void movraparms::read_hesk(std::ostream& detail) {
  if (ep.print) {
    detail << libcpp::starbox("/Attempt to read HESK parmfile/HESK now controls print//", '/');
    detail.flush();
  }
  int nobs = 0;
  {
    hesk::parmfile pf;
    if (!pf.read_parms(ep.score.c_str(), detail)) {
      detail.flush();
      liberr::error("Error, movraparms, cannot read hesk parmfile");
    }
    hesk::datread dr;
    const hesk::datparms dp = pf.get_datparms();
    nobs = dp.n;
    dr.initialize(dp);
    if (!dr.read_data(data)) {
      liberr::warn(data_fault(dp));
      liberr::error("Error, movraparms, read_data failed");
    }
  }
  if (ep.print) {
    detail << libcpp::starbox("/Test read of score succeeded/MOVRA now controls print//", '/');
    movra::detail::write_first_last_12(detail, "observations", data, nobs);
    detail.flush();
  }
}

// PARAMETER START VALUES. The line count is checked before rho is
// sized, so a count from the file never drives the allocation.
void movraparms::read_start_values(const std::vector<std::string>& L, std::ostream& detail,
                                   intvec& fixed, intvec& active) {
  const std::size_t nL = L.size();
  keyword kw;
  const int lrho = ep.lrho;
  const std::string block = kw.set_keyword("PARAMETER START VALUES");
  const std::size_t t = find_title(L, kw);
  const std::size_t after_start = t < nL ? nL - t - 1 : 0;
  if (lrho >= 1 && after_start < static_cast<std::size_t>(lrho))
    liberr::error("Error, movraparms, " + block);
  rho.resize(lrho, 1);
  rho_mask.resize(lrho);
  int nfixed = 0;
  for (int i = 1; i <= lrho; ++i) {
    const std::string& line = L[t + static_cast<std::size_t>(i)];
    const std::pair<std::string, std::string> vm = find_ss(line);
    rho[i] = leading_number(vm.first);
    bool mask_in_range = true;
    const int mask = int_of(vm.second, mask_in_range);
    if (!mask_in_range)
      liberr::error("Error, movraparms, cannot read line as numeric: " + line);
    rho_mask[i] = mask;
    if (rho_mask[i] == 0)
      ++nfixed;
    start_tails.push_back(tail_after(line, 2));
  }

  const int nactive = lrho - nfixed;
  if (nfixed > 0)
    fixed.resize(nfixed);
  if (nactive > 0)
    active.resize(nactive);
  for (int i = 1, f = 0, a = 0; i <= lrho; ++i) {
    if (rho_mask[i] == 0)
      fixed[++f] = i;
    else
      active[++a] = i;
  }

  if (ep.print) {
    detail << '\n' << block << '\n';
    detail << "\n\t rho = " << rho;
    detail << "\n\t rho_mask = " << rho_mask << '\n';
    detail << "\t Number fixed = " << nfixed << '\n';
    detail << "\t Number active = " << nactive << '\n';
    detail << "\n\t fixed = " << fixed << '\n';
    detail << "\n\t active = " << active << '\n';
    detail.flush();
  }
}

// PARAMETER INCREMENTS, times incfac; each must be finite and positive.
void movraparms::read_increments(const std::vector<std::string>& L, std::ostream& detail) {
  keyword kw;
  const std::string block = kw.set_keyword("PARAMETER INCREMENTS");
  const int lrho = ep.lrho;
  read_scaled_block(L, kw, block, lrho, ep.incfac, rho_increment, incr_tails);
  if (ep.print) {
    detail << '\n' << block << '\n';
    detail << "(after multiplication by incfac)\n";
    detail << "(output parmfile this increment and incfac=1.0)\n";
    detail << "(should have exact binary representation)\n";
    detail << "\n\t rho_increment = " << rho_increment;
    detail.flush();
  }
}

// PROPOSAL SCALING, times sclfac; each must be finite and positive.
void movraparms::read_scaling(const std::vector<std::string>& L, std::ostream& detail) {
  keyword kw;
  const std::string block = kw.set_keyword("PROPOSAL SCALING");
  const int lrho = ep.lrho;
  read_scaled_block(L, kw, block, lrho, ep.sclfac, prop_scale, scale_tails);
  if (ep.print) {
    detail << '\n' << block << '\n';
    detail << "(after multiplication by sclfac)\n";
    detail << "(output parmfile this scale and sclfac=1.0)\n";
    detail << "\n\t prop_scale = " << prop_scale;
    detail.flush();
  }
}

// USER PROBLEM DESCRIPTION: every line after its title.
void movraparms::read_user_lines(const std::vector<std::string>& L, std::ostream& detail) {
  const std::size_t nL = L.size();
  keyword kw;
  const std::string block = kw.set_keyword("USER PROBLEM DESCRIPTION");
  const std::size_t t = find_title(L, kw);
  for (std::size_t k = t + 1; k < nL; ++k)
    user_lines.push_back(L[k]);
  if (ep.print) {
    detail << '\n' << block << '\n';
    for (const std::string& line : user_lines)
      detail << line << '\n';
    detail.flush();
  }
}

void movraparms::set_estparms(const estparms& e) {
  if (!check_estparms(e))
    liberr::error("Error, movraparms, set_estparms, bad input");
  ep = e;
}

void movraparms::set_rho(const realmat& r) {
  if (rows(r) != rows(rho) || cols(r) != cols(rho))
    liberr::error("Error, movraparms, set_rho, bad input");
  rho = r;
}

} // namespace movra
