// Simulation report: the data's first drop observations, then a path drawn
// from the fitted conditional density.
#include "simulate.h"

#include <utility>

#include "ancillary_detail.h"

namespace hesk {

// Writes observed data through the warm-up, then extends the path by feeding each draw back as the
// next lag. set_XY and initialize come before calculate, which returns false without a stream. The
// recursion runs in normalized units, and only the written copy is mapped back.
simulate::simulate(optparms op, datparms dp, tranparms tp, libhesk::heskden hd, libhesk::afunc a,
                   libhesk::ufunc u, libhesk::rfunc r, std::ostream& detail_stream, const trnfrm* t)
    : opm(std::move(op)), dpm(std::move(dp)), tpm(std::move(tp)), den(std::move(hd)),
      af(std::move(a)), uf(std::move(u)), rf(std::move(r)), detail(&detail_stream), tr(t),
      X(nullptr), Y(nullptr), out(nullptr) {}

void simulate::set_XY(const realmat* x, const realmat* y) {
  detail::check_xy("simulate", x, y);
  X = x;
  Y = y;
}

bool simulate::initialize(std::ostream* output) {
  out = output;
  return detail::usable(out);
}

bool simulate::finalize() { return detail::usable(out); }

namespace {

// y mapped back to raw units, one field per element.
void write_raw(std::ostream& os, const trnfrm* tr, const realmat& y) {
  realmat raw = y;
  tr->unnormalize(raw);
  for (int i = 1; i <= len(raw); ++i)
    detail::write_e(os, raw[i]);
}

} // namespace

bool simulate::calculate() {
  detail::check_recursion("simulate", X, Y, dpm.M, den);
  if (out == nullptr)
    return false;
  // A local copy, so a repeated call starts again from opm.iseed.
  int seed = opm.iseed;
  detail::onestep rec(den, af, uf, rf);
  realmat x, y, y_prev, x_prev;
  for (int t = 1; t <= 2; ++t) {
    y = (*Y)("", t);
    write_raw(*out, tr, y);
  }
  rec.warm_up(*X, *Y, dpm.drop, x, y, [&](const realmat& yt) { write_raw(*out, tr, yt); });
  // Summed in a wide type because n + extra may exceed int. With drop 10, n 100 and extra 50, t
  // runs from 11 to 150, giving 140 draws.
  const long long last = static_cast<long long>(dpm.n) + opm.extra;
  for (long long t = dpm.drop + 1; t <= last; ++t) {
    y_prev = y;
    x_prev = x;
    rec.step(y_prev, x_prev);
    y = den.sampy(seed);
    // The draw itself stays in y as the next lag; only its copy x becomes the conditioning value.
    x = y;
    detail::conditioning_value(tr, tpm.squash, x);
    write_raw(*out, tr, y);
  }
  return out->good();
}

} // namespace hesk
