#include "gchirv.h"

#include <cmath>

#include "liberr.h"
#include "ran.h"

namespace {

const float emhlf = 0.6065307f;  // e^(-1/2)
const float emhlf4 = 0.1516327f; // e^(-1/2)/4
const float rsqrt2 = 0.7071068f; // 1/sqrt(2)
const float eqtrt2 = 2.568051f;  // 2 e^(1/4)
const float c = 1.036961f;       // 4 e^(-1.35)

// Set-up for the degrees of freedom of the last call.
bool set_up = false;
float alpha = 0.0f;  // degrees of freedom
float alphm1 = 0.0f; // alpha - 1
float beta = 0.0f;   // sqrt(alpha - 1), the mode of the chi density
float vmaxu = 0.0f;  // upper bound of v in the ratio-of-uniforms region
float vmin = 0.0f;   // lower bound of v
float vdif = 0.0f;   // vmaxu - vmin

} // namespace

namespace libcpp {

double gchirv(double a, int* seed) {
  // Seeds 0 and 2^31 - 1 fix the generator at u = 0, so no trial would
  // ever be accepted; negative seeds are not seeds of the generator.
  if (*seed < 1 || *seed > 2147483646)
    liberr::error("Error, gchirv, seed out of range");

  const float af = static_cast<float>(a);
  // Below 1 the mode sqrt(a - 1) does not exist; NaN and infinity give no
  // region at all.
  if (!(af >= 1.0f) || std::isinf(af)) {
    liberr::error("Error, gchirv, degrees of freedom out of range");
  }

  if (!set_up || af != alpha) {
    set_up = true;
    alpha = af;
    alphm1 = af - 1.0f;
    beta = std::sqrt(alphm1);
    vmaxu = (rsqrt2 + beta) * emhlf / (beta + 0.5f);
    vmin = -beta;
    if (beta > 0.483643f)
      vmin = emhlf4 / alpha - emhlf;
    vdif = vmaxu - vmin;
  }

  float z;
  for (;;) {
    const float u = static_cast<float>(ran(seed));
    const float v =
        static_cast<float>(static_cast<double>(vmin) + static_cast<double>(vdif) * ran(seed));
    z = v / u;
    if (z <= -beta)
      continue;

    const float zz = z * z;
    float rnum = 2.5f - zz;
    if (z < 0.0f)
      rnum = rnum + zz * z / ((z + beta) * 3.0f);
    // Quick acceptance.
    if (rnum / eqtrt2 > u)
      break;
    // Quick rejection.
    if (zz >= c / u + 1.4f)
      continue;

    const float w = 2.0f * std::log(u);
    float s = -(0.5f * zz + z * beta);
    if (beta > 0.0f)
      s = s + alphm1 * std::log(1.0f + z / beta);
    if (w > s)
      continue;
    break;
  }
  return static_cast<double>(z + beta);
}

double gchirv(double a, int& seed) {
  int local = seed;
  const double x = gchirv(a, &local);
  seed = local;
  return x;
}

} // namespace libcpp
