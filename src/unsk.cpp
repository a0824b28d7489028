#include "unsk.h"

#include <cmath>

#include "liberr.h"
#include "ran.h"

namespace libcpp {

double unsk(int* seed) {
  // Seeds 0 and 2^31 - 1 fix the generator at u = 0, so no trial would
  // ever be accepted; negative seeds are not seeds of the generator.
  if (*seed < 1 || *seed > 2147483646)
    liberr::error("Error, unsk, seed out of range");

  for (;;) {
    const float u = static_cast<float>(ran(seed));
    const float v = static_cast<float>(ran(seed));
    // 1.7155277 = sqrt(8/e) bounds the region {(u,v): u^2 <= exp(-x^2/2)}.
    const float x = (1.7155277f * (v - 0.5f)) / u;
    const float xx = x * x;
    // Quick acceptance: 5 - 4 e^(1/4) u lies below -4 ln u.
    if (xx <= 5.0f - 5.1361017f * u)
      return x;
    // Quick rejection: 4 e^(-1.35)/u + 1.4 lies above -4 ln u.
    if (xx >= 1.036961f / u + 1.4f)
      continue;
    if (xx <= -4.0f * std::log(u))
      return x;
  }
}

double unsk(int& seed) {
  int local = seed;
  const double z = unsk(&local);
  seed = local;
  return z;
}

} // namespace libcpp
