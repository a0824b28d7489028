// Grid-snapped likelihood exp(-c(sim)) of a user model and criterion. Each
// parameter x with cell width w is replaced by its cell centre
// sign(x)(trunc(|x|/w) + 1/2)w; the value at a centre is computed once and
// remembered, at most 250000 centres, the oldest forgotten first. The memory
// can be written to and read back from a matrix text cache file.
#ifndef LIBDORL_LIKEHOOD_H
#define LIBDORL_LIKEHOOD_H

#include <map>

#include "mcmc.h"
#include "realmat.h"

namespace libdorl {

class grid_likehood : public likehood_base {
public:
  // One memory entry.
  struct val {
    double obj = 0.0;   // criterion value; DBL_MAX for a zero likelihood
    realmat stats;      // statistics of the simulation (zeros when it failed)
    bool valid = false; // holds an evaluated value
  };

private:
  usrmod_base* usrmod;
  objfun_base* objfun;
  realmat grid; // p x 1 cell widths
  int capacity; // centres the memory holds
  int ring_pos; // 0-based next ring slot to overwrite
  realmat keys; // p x capacity ring of remembered centres; all-zero = empty slot
  std::map<realmat, val, realmat_cmp> cache;

  void enter_ring(const realmat& key);

public:
  grid_likehood(usrmod_base& usrmod, objfun_base& objfun, realmat grid);
  // Likelihood of the cell centre of rho (p x 1); stats receives its statistics.
  density_value operator()(const realmat& rho, realmat& stats) override;
  int len_rho() override;
  int len_stats() override;
  // Replaces every element of rho (any column count) by its cell centre,
  // row j with width j; a ratio x/w outside (-2147483646, 2147483645) or NaN
  // leaves the element unchanged.
  void get_grid(realmat& rho);
  bool set_cache(const realmat& cache_in);
  // Loads up to ncols columns of a cache matrix after checking its row count
  // and its first column against a fresh evaluation; false (and the memory
  // unchanged) after a warning otherwise.
  bool set_cache(const realmat& cache_in, int ncols);
  // Whether column k of a cache matrix of p + 1 + q rows (key, value,
  // statistics) agrees with a fresh evaluation at its key: a finite fresh
  // value a with the stored c when |a - c| <= (|a| + 1e-13) 0.001, and each
  // statistic likewise (a stored NaN never disagrees); a fresh DBL_MAX only
  // with a stored DBL_MAX. The user model is left at that key.
  bool cache_column_agrees(const realmat& cache_in, int k);
  // The memory as (p + 1 + q) x entries, keys ascending; null when empty.
  void get_cache(realmat& cache_out);
  bool read_cache(const char* filename);
  // False when the file cannot be opened or written, and for an empty memory
  // (which is written as the null matrix).
  bool write_cache(const char* filename);
  ~grid_likehood() override {}
};

} // namespace libdorl

#endif // LIBDORL_LIKEHOOD_H
