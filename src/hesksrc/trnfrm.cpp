// Data transformation: mean, variance and its square root at construction;
// normalisation and its inverses on raw columns afterwards.
#include "trnfrm.h"

#include <cmath>
#include <vector>

#include "liberr.h"
#include "squash.h"
#include "svd.h"

namespace hesk {

trnfrm::trnfrm() : dpm(), tpm(), R(), Rinv(), detRinv(0.0) {}

// The work runs in two stages: fill tpm.mean and tpm.variance unless stored values are to be used,
// then factor tpm.variance into R and Rinv. The later methods read only these results, not the
// data.
trnfrm::trnfrm(const datparms& dp, const tranparms& tp, const realmat& data)
    : dpm(dp), tpm(tp), R(), Rinv(), detRinv(0.0) {
  const int M = dpm.M;
  const int n = dpm.n;
  R.resize(M, M, 0.0);
  Rinv.resize(M, M, 0.0);

  // With useold set, data is not looked at, and the mean and variance that came in with tp go
  // straight to the factorization.
  if (!tpm.useold) {
    if (rows(data) != M || cols(data) < n || n < 1)
      realmat_index_error();
    const double* const xp = xptr(data);
    // mean = (sum of columns 1..n) / n, summed from 0 in column order.
    realmat mean(M, 1, 0.0);
    double* const mp = xptr(mean);
    for (int t = 0; t < n; ++t) {
      const double* const x = xp + static_cast<long long>(M) * t;
      for (int i = 0; i < M; ++i)
        mp[i] = mp[i] + x[i];
    }
    const double dn = static_cast<double>(n);
    for (int i = 0; i < M; ++i)
      mp[i] = mp[i] / dn;
    // variance = sum over t of (x_t - mean)(x_t - mean)' / n.
    realmat variance(M, M, 0.0);
    double* const vp = xptr(variance);
    std::vector<double> d(static_cast<std::size_t>(M));
    // A second pass is needed because the deviations use the finished mean. For the series 1, 3
    // the mean is 2 and the variance (1 + 1) / 2 = 1, not the 2 that a divisor of n - 1 would
    // give.
    for (int t = 0; t < n; ++t) {
      const double* const x = xp + static_cast<long long>(M) * t;
      for (int i = 0; i < M; ++i)
        d[i] = x[i] - mp[i];
      for (int j = 0; j < M; ++j)
        for (int i = 0; i < M; ++i)
          vp[i + j * M] = vp[i + j * M] + d[i] * d[j];
    }
    for (int k = 0; k < M * M; ++k)
      vp[k] = vp[k] / dn;
    // Clearing the off-diagonal elements keeps the variance reported by get_tpm equal to R R',
    // since the diagonal branch below takes roots of the diagonal alone.
    if (tpm.diag)
      for (int j = 0; j < M; ++j)
        for (int i = 0; i < M; ++i)
          if (i != j)
            vp[i + j * M] = 0.0;
    tpm.mean = mean;
    tpm.variance = variance;
  }

  // A single series needs no decomposition: a variance of 4 gives R = 2, Rinv = 0.5 and detRinv =
  // 0.5.
  if (M == 1) {
    R(1, 1) = std::sqrt(tpm.variance(1, 1));
    Rinv(1, 1) = 1.0 / R(1, 1);
    detRinv = Rinv(1, 1);
  } else if (tpm.diag) {
    detRinv = 1.0;
    for (int i = 1; i <= M; ++i) {
      R(i, i) = std::sqrt(tpm.variance(i, i));
      Rinv(i, i) = 1.0 / R(i, i);
      detRinv = detRinv * Rinv(i, i);
    }
  } else {
    detRinv = 1.0;
    realmat U, s, V;
    const int rank = libcpp::svd(tpm.variance, U, s, V, 1e-13);
    if (rank != M)
      liberr::warn("Error, tran, data appears to be singular");
    // s holds square roots while R is formed and their reciprocals when Rinv is formed, so these
    // steps must stay in this order.
    for (int i = 1; i <= M; ++i)
      s[i] = std::sqrt(s[i]);
    R = U * diag(s);
    for (int i = 1; i <= M; ++i) {
      s[i] = 1.0 / s[i];
      // U is orthogonal and has determinant 1 or -1, so the product of the reciprocal roots is the
      // absolute determinant of Rinv.
      detRinv = detRinv * s[i];
    }
    Rinv = diag(s) * T(U);
  }

  // A zero variance (or a zero singular value) leaves Rinv infinite, which
  // no later step could recover from.
  bool finite = std::isfinite(detRinv);
  const double* const rp = xptr(Rinv);
  for (int k = 0; k < len(Rinv); ++k)
    finite = finite && std::isfinite(rp[k]);
  if (!finite)
    liberr::error("Error, tran, data has zero variance");
}

void trnfrm::normalize(realmat& X) const {
  const int M = rows(Rinv);
  if (rows(X) != M || len(tpm.mean) != M)
    liberr::error("Error, realmat, operator -, matrices not conformable.");
  const int nc = cols(X);
  double* const xp = xptr(X);
  const double* const rp = xptr(Rinv);
  const double* const mp = xptr(tpm.mean);
  // The deviations go to a separate buffer because x is overwritten row by row while later rows
  // still need the original elements. With mean 2 and Rinv 0.5, x = 6 becomes 2.
  std::vector<double> d(static_cast<std::size_t>(M));
  for (int c = 0; c < nc; ++c) {
    double* const x = xp + static_cast<long long>(M) * c;
    for (int k = 0; k < M; ++k)
      d[k] = x[k] - mp[k];
    // x = Rinv d, each element summed from 0 in ascending k.
    for (int j = 0; j < M; ++j) {
      double z = 0.0;
      for (int k = 0; k < M; ++k)
        z = z + rp[j + k * M] * d[k];
      x[j] = z;
    }
  }
}

void trnfrm::unnormalize(realmat& X) const {
  const int M = rows(R);
  if (rows(X) != M || len(tpm.mean) != M)
    liberr::error("Error, realmat, operator *, matrices not conformable.");
  const int nc = cols(X);
  double* const xp = xptr(X);
  const double* const rp = xptr(R);
  const double* const mp = xptr(tpm.mean);
  // z collects the whole result column first, since each row of the product reads all of x. With R
  // = 2 and mean 2, a normalised 2 returns to 6.
  std::vector<double> z(static_cast<std::size_t>(M));
  for (int c = 0; c < nc; ++c) {
    double* const x = xp + static_cast<long long>(M) * c;
    for (int j = 0; j < M; ++j) {
      double s = 0.0;
      for (int k = 0; k < M; ++k)
        s = s + rp[j + k * M] * x[k];
      z[j] = s + mp[j];
    }
    for (int j = 0; j < M; ++j)
      x[j] = z[j];
  }
}

// A covariance is unaffected by a shift, so the mean plays no part here: with R = 2, S = 1 becomes
// 4.
void trnfrm::unscale(realmat& S) const { S = R * S * T(R); }

void trnfrm::spline(realmat&) const {}

void trnfrm::logistic(realmat&) const {}

// The squash functions are those of the scale function, which squashes its
// residuals with them.
double gst0(double x, double c) { return libhesk::gst0(x, c); }

double gst1(double x, double& d1, double c) { return libhesk::gst1(x, d1, c); }

double gst2(double x, double& d1, double& d2, double c) { return libhesk::gst2(x, d1, d2, c); }

} // namespace hesk
