// Text reader of the data file: one observation per non-blank line.
#include "datread.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "fields.h"
#include "liberr.h"

namespace hesk {

namespace {

using fields::is_digit;
using fields::is_space;

// True when [b, e) is a complete decimal number: optional sign, digits with
// an optional decimal point (at least one digit), optional exponent with
// optional sign and at least one digit. Nothing else is part of the token.
bool decimal_syntax(const char* b, const char* e) {
  const char* p = b;
  if (p != e && (*p == '+' || *p == '-'))
    ++p;
  int digits = 0;
  while (p != e && is_digit(*p)) {
    ++p;
    ++digits;
  }
  if (p != e && *p == '.') {
    ++p;
    while (p != e && is_digit(*p)) {
      ++p;
      ++digits;
    }
  }
  if (digits == 0)
    return false;
  if (p != e && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != e && (*p == '+' || *p == '-'))
      ++p;
    int edigits = 0;
    while (p != e && is_digit(*p)) {
      ++p;
      ++edigits;
    }
    if (edigits == 0)
      return false;
  }
  return p == e;
}

// The token [b, e) as a finite double; false when it is not a complete
// decimal number or its value is not finite.
bool token_value(const char* b, const char* e, std::string& buf, double& v) {
  if (!decimal_syntax(b, e))
    return false;
  buf.assign(b, e);
  v = std::strtod(buf.c_str(), nullptr);
  return std::isfinite(v);
}

} // namespace

datread_base::~datread_base() {}

datread::datread() : M(0), n(0), drop(0), cond(0), reread(false), dsn(), fields() {}

datread::~datread() {}

void datread::initialize(datparms dp) {
  M = dp.M;
  n = dp.n;
  drop = dp.drop;
  cond = dp.cond;
  reread = dp.reread;
  dsn = dp.dsn;
  fields = dp.fields;
}

bool datread::read_data(realmat& X) {
  if (rows(X) != M || cols(X) != n)
    X.resize(M, n);

  std::ifstream in(dsn.c_str());
  if (!in)
    return false;

  // The field list: (token position, series) pairs in ascending position.
  const int nf = len(fields);
  const int* fp = ixptr(fields);
  int K = 0;
  for (int i = 0; i < nf; ++i)
    K = std::max(K, fp[i]);
  if (K <= 0)
    liberr::error("Error, intvec, intvec, length not positive");
  for (int i = 0; i < nf; ++i)
    if (fp[i] < 1)
      liberr::error("Error, intvec, CHECK_ALL_INTVEC_INDEXES, index out of range.");
  if (nf > M)
    realmat_index_error();
  if (nf < M) { // a series without a field would keep unset values
    liberr::warn("Warning, datread, read_data, fewer field numbers than series");
    return false;
  }
  std::vector<std::pair<int, int>> map;
  map.reserve(static_cast<std::size_t>(nf));
  for (int i = 0; i < nf; ++i)
    map.emplace_back(fp[i], i);
  std::sort(map.begin(), map.end());
  for (std::size_t k = 1; k < map.size(); ++k) {
    if (map[k].first == map[k - 1].first) {
      liberr::warn("Warning, datread, read_data, a field number is given twice");
      return false;
    }
  }

  double* const xp = xptr(X);
  std::string line;
  std::string buf;
  int t = 0;
  while (t < n) {
    if (!std::getline(in, line))
      return false;
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p != end && is_space(*p))
      ++p;
    if (p == end)
      continue; // blank line
    double* const col = xp + static_cast<long long>(M) * t;
    std::size_t next = 0; // next entry of map to fill
    for (int pos = 1; pos <= K; ++pos) {
      while (p != end && is_space(*p))
        ++p;
      if (p == end)
        return false; // fewer than K tokens on the line
      const char* const b = p;
      while (p != end && !is_space(*p))
        ++p;
      if (map[next].first == pos) {
        double v;
        if (!token_value(b, p, buf, v))
          return false;
        col[map[next].second] = v;
        ++next;
      }
    }
    ++t;
  }
  return true;
}

} // namespace hesk
