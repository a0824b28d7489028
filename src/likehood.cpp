// Grid-snapped likelihood with its memory ring and cache file.
#include "likehood.h"

#include <cfloat>
#include <cmath>
#include <fstream>
#include <iostream>

#include "liberr.h"

namespace libdorl {

namespace {

// The criterion at key: set rho, simulate (filling stats), evaluate. A
// failed simulation gives DBL_MAX and q zero statistics; a value that is
// not finite gives DBL_MAX, reported on standard error when complain is set.
double evaluate(usrmod_base& usrmod, objfun_base& objfun, const realmat& key, realmat& stats,
                bool complain) {
  usrmod.set_rho(key);
  realmat sim;
  if (!usrmod.gen_sim(sim, stats)) {
    stats.resize(usrmod.len_stats(), 1, 0.0);
    return DBL_MAX;
  }
  const double obj = objfun(sim);
  if (std::isfinite(obj))
    return obj;
  if (complain)
    std::cerr << "I do not like what you returned " << obj << "\n";
  return DBL_MAX;
}

} // namespace

grid_likehood::grid_likehood(usrmod_base& usrmod_in, objfun_base& objfun_in, realmat grid_in)
    : usrmod(&usrmod_in), objfun(&objfun_in), grid(grid_in), capacity(250000), ring_pos(0), keys(),
      cache() {
  const int p = usrmod->len_rho();
  if (rows(grid) != p || cols(grid) != 1)
    liberr::error("Error, grid_likehood, wrong dimensions");
  keys.resize(p, capacity, 0.0);
}

int grid_likehood::len_rho() { return usrmod->len_rho(); }

int grid_likehood::len_stats() { return usrmod->len_stats(); }

void grid_likehood::get_grid(realmat& rho) {
  const int r = rows(rho);
  const int c = cols(rho);
  if (r > len(grid))
    (void)grid[r]; // the widths' own range report, before any change
  const double* w = xptr(grid);
  double* x = xptr(rho);
  for (int i = 0; i < c; ++i) {
    double* col = x + static_cast<long>(r) * i;
    for (int j = 0; j < r; ++j) {
      const double ratio = col[j] / w[j];
      if (-2147483646.0 < ratio && ratio < 2147483645.0) {
        int k;
        if (ratio < 0) {
          const int t = static_cast<int>(-ratio);
          k = -t - 1;
        } else {
          k = static_cast<int>(ratio);
        }
        col[j] = static_cast<double>(k) * w[j] + 0.5 * w[j];
      }
    }
  }
}

// Puts key into the next ring slot; the key it displaces leaves the memory
// (an all-zero column is an empty slot).
void grid_likehood::enter_ring(const realmat& key) {
  const int p = rows(keys);
  const int slot = ring_pos % capacity;
  double* col = xptr(keys) + static_cast<long>(p) * slot;
  realmat old(p, 1);
  double* o = xptr(old);
  const double* k = xptr(key);
  bool empty = true;
  for (int j = 0; j < p; ++j) {
    o[j] = col[j];
    col[j] = k[j];
    if (o[j] != 0.0)
      empty = false;
  }
  ring_pos = (ring_pos + 1) % capacity;
  if (!empty)
    cache.erase(old);
}

density_value grid_likehood::operator()(const realmat& rho, realmat& stats) {
  const int p = usrmod->len_rho();
  if (rows(rho) != p || cols(rho) != 1)
    liberr::error("Error, grid_likehood, operator(), rho has wrong dimensions");

  realmat key = rho;
  get_grid(key);

  double obj;
  bool nan_key = false;
  const double* kx = xptr(key);
  for (int j = 0; j < p && !nan_key; ++j)
    nan_key = std::isnan(kx[j]);

  if (nan_key) {
    // No cell: a zero likelihood, neither simulated nor remembered.
    obj = DBL_MAX;
    stats.resize(usrmod->len_stats(), 1, 0.0);
  } else {
    auto it = cache.find(key);
    if (it != cache.end() && it->second.valid) {
      obj = it->second.obj;
      stats = it->second.stats;
    } else {
      obj = evaluate(*usrmod, *objfun, key, stats, true);
      val& entry = cache[key];
      entry.obj = obj;
      entry.stats = stats;
      entry.valid = true;
      enter_ring(key);
    }
  }

  if (obj != DBL_MAX)
    return density_value(true, -obj);
  std::cerr << "Here it is\n";
  return density_value(false, -DBL_MAX);
}

bool grid_likehood::set_cache(const realmat& cache_in) {
  return set_cache(cache_in, cols(cache_in));
}

bool grid_likehood::set_cache(const realmat& m, int ncols) {
  const int p = usrmod->len_rho();
  const int q = usrmod->len_stats();
  if (rows(m) != p + 1 + q) {
    liberr::warn("Warning, likehood, cache read in has wrong row length");
    return false;
  }

  // The first column must agree with a fresh evaluation at its key.
  if (!cache_column_agrees(m, 1)) {
    liberr::warn("Warning, likehood, cache read in does not agree with model");
    return false;
  }

  const int n = ncols < cols(m) ? ncols : cols(m);
  const double* mx = xptr(m);
  const int r = rows(m);
  for (int i = 0; i < n; ++i) {
    const double* col = mx + static_cast<long>(r) * i;
    realmat key(p, 1);
    double* kx = xptr(key);
    for (int j = 0; j < p; ++j)
      kx[j] = col[j];
    val& entry = cache[key];
    const bool was_valid = entry.valid;
    entry.obj = col[p];
    entry.stats.resize(q, 1);
    double* sx = xptr(entry.stats);
    for (int j = 0; j < q; ++j)
      sx[j] = col[p + 1 + j];
    entry.valid = true;
    if (!was_valid)
      enter_ring(key);
  }
  return true;
}

bool grid_likehood::cache_column_agrees(const realmat& m, int k) {
  const int p = usrmod->len_rho();
  const int q = usrmod->len_stats();
  realmat key(p, 1);
  realmat c_stats(q, 1);
  for (int j = 1; j <= p; ++j)
    key[j] = m(j, k);
  const double c = m(p + 1, k);
  for (int i = 1; i <= q; ++i)
    c_stats[i] = m(p + 1 + i, k);

  realmat s;
  const double a = evaluate(*usrmod, *objfun, key, s, false);
  if (a == DBL_MAX)
    return c == DBL_MAX;
  if (std::fabs(a - c) > (std::fabs(a) + 1e-13) * 0.001)
    return false;
  for (int i = 1; i <= q; ++i)
    if (std::fabs(s[i] - c_stats[i]) > (std::fabs(s[i]) + 1e-13) * 0.001)
      return false;
  return true;
}

void grid_likehood::get_cache(realmat& m) {
  const int p = usrmod->len_rho();
  const int q = usrmod->len_stats();
  const int n = static_cast<int>(cache.size());
  if (n == 0) {
    m.resize(0, 0);
    return;
  }
  const int r = p + 1 + q;
  if (rows(m) != r || cols(m) != n)
    m.resize(r, n);
  double* mx = xptr(m);
  long pos = 0;
  for (const auto& kv : cache) {
    const double* kx = xptr(kv.first);
    for (int j = 0; j < p; ++j)
      mx[pos++] = kx[j];
    mx[pos++] = kv.second.obj;
    for (int j = 1; j <= q; ++j)
      mx[pos++] = kv.second.stats[j];
  }
}

bool grid_likehood::read_cache(const char* filename) {
  std::ifstream is(filename);
  if (!is)
    return false;
  realmat m;
  if (vecread(is, m) == 0)
    return false;
  return set_cache(m);
}

bool grid_likehood::write_cache(const char* filename) {
  std::ofstream os(filename, std::ios::out | std::ios::trunc);
  if (!os)
    return false;
  realmat m;
  get_cache(m);
  const int written = vecwrite(os, m);
  os.close();
  // An empty memory is written as the null matrix and still reported as a
  // failure; a stream that failed on flush or close is a failed write.
  return written != 0 && !os.fail();
}

} // namespace libdorl
