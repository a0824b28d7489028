// Affine normalisation of the data series, z = Rinv (x - mean) with R R' =
// variance (mean and variance of the first n observations, divisor n, or the
// stored start values), so that normalised data have mean 0 and covariance I.
// R is the square root of the diagonal, or U diag(sqrt(s)) from the singular
// value decomposition variance = U diag(s) V'. Also the logistic squash
// g(x) = 4cL - 2c, L = exp(x/c) / (exp(x/c) + 1), with its derivatives.
#ifndef HESKSRC_TRNFRM_H
#define HESKSRC_TRNFRM_H

#include "heskparms.h"
#include "realmat.h"

namespace hesk {

class trnfrm {
private:
  datparms dpm;   // M (series) and n (observations used) are read here
  tranparms tpm;  // settings; mean and variance in use after construction
  realmat R;      // M x M, R R' = variance
  realmat Rinv;   // M x M, inverse of R
  double detRinv; // |det Rinv|, the Jacobian factor of normalize

public:
  trnfrm();
  // data: M rows, at least n columns, observations in columns. A variance
  // without full rank warns and goes on; a zero variance ends the run.
  trnfrm(const datparms& dp, const tranparms& tp, const realmat& data);
  trnfrm(const trnfrm& t) = default;
  trnfrm& operator=(const trnfrm& t) = default;
  ~trnfrm() = default;

  void normalize(realmat& X) const;   // each column x becomes Rinv (x - mean); M rows
  void unnormalize(realmat& X) const; // each column z becomes R z + mean; M rows
  void unscale(realmat& S) const;     // S becomes R S R'
  void spline(realmat& X) const;      // leaves X unchanged
  void logistic(realmat& X) const;    // leaves X unchanged

  const datparms& get_dpm() const { return dpm; }
  const tranparms& get_tpm() const { return tpm; }
  const realmat& get_R() const { return R; }
  const realmat& get_Rinv() const { return Rinv; }
  double get_detRinv() const { return detRinv; }
};

// Logistic squash with scale c > 0: odd, 0 at 0 with slope 1, onto (-2c, 2c).
double gst0(double x, double c);
// d1 = 4L(1 - L).
double gst1(double x, double& d1, double c);
// d1 = 4L(1 - L), d2 = 4L(1 - L)(1 - 2L)/c.
double gst2(double x, double& d1, double& d2, double c);

} // namespace hesk

#endif // HESKSRC_TRNFRM_H
