// What a HESK model costs before anything of it is built: the heap that the
// reader holds at its peak while it builds the model (every copy of each part
// from its start-value description and rebuilt with the orders after its
// increments, the stored members, the basis search trees and multi-index
// lists, the index lists and the nesting tables), the copies a criterion
// makes of the stored model, and the arrays of the criterion's first
// evaluation. Counted in 64-bit integers, saturating, in words of 8 bytes
// including the allocator's overhead per block; internal to the reader.
#ifndef HESKSRC_PARMFILE_DETAIL_H
#define HESKSRC_PARMFILE_DETAIL_H

#include <cstdint>
#include <string>
#include <vector>

namespace hesk {
namespace parmfile_detail {

// The most a model may cost, in words of 8 bytes (512 MB): no real model
// comes near it, and a file that asks for more is refused before reading
// allocates anything beyond its text.
constexpr std::int64_t model_budget = std::int64_t{1} << 26;

// Orders of the polynomial part, as in the file (64 bits, any value).
struct poly_orders {
  long long Kz, Iz, Lp, maxKz, maxIz, Kx, Ix;
};

// Orders of the location part.
struct mean_orders {
  long long Lu;
  bool icept;
};

// Orders of the scale part, in the file's order.
struct var_orders {
  long long Lg;
  char Qtype;
  long long Lr;
  char Ptype;
  long long Lv;
  char Vtype;
  long long Lw;
  char Wtype;
};

// A model as the reader builds it for M series: each part present is built
// from its start orders and rebuilt with its rebuilt orders (equal to the
// start orders without increments); an absent part costs nothing.
struct model_orders {
  int M = 0;
  bool has_poly = false;
  bool has_mean = false;
  bool has_var = false;
  poly_orders poly_start{0, 0, 1, 0, 0, 0, 0};
  poly_orders poly_rebuilt{0, 0, 1, 0, 0, 0, 0};
  mean_orders mean_start{0, false};
  mean_orders mean_rebuilt{0, false};
  var_orders var_start{0, ' ', 0, ' ', 0, ' ', 0, ' '};
  var_orders var_rebuilt{0, ' ', 0, ' ', 0, ' ', 0, ' '};
};

// The least model of M series: every part present at its least orders
// (degrees 0, one polynomial lag, no location lag nor intercept, no scale
// lags). Any file of M series costs at least as much.
model_orders least_model(int M);

// Words of the transform record's mean and variance for M series, with the
// copies that the criterion's transformation takes.
std::int64_t transform_cost(int M);

// Words the reader holds at its peak while it builds the model (every copy
// of every part present, the transform record aside).
std::int64_t reader_cost(const model_orders& m);

// Words of the whole model: the transform record, the reader's peak, and
// the copies and first evaluation of a criterion built from the file.
std::int64_t model_cost(const model_orders& m);

// The title under which the reader refuses the model of these lines for M
// series, null when it fits the budget. The blocks are taken in the
// reader's order (the polynomial start-value description, its increments,
// the location's, the scale's); the first is named whose model, with every
// later block at its least, exceeds the budget, as no later block can bring
// it back within. A block the reader will stop at anyway (a required one
// missing, one cut short, an order outside int) ends the count there.
const char* over_budget(const std::vector<std::string>& lines, int M);

} // namespace parmfile_detail
} // namespace hesk

#endif // HESKSRC_PARMFILE_DETAIL_H
