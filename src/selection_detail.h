// Internal: the 0-based positions that a row or column list selects from
// 1..n. An empty list selects all of them; otherwise the entries inside
// 1..n are kept in their order, repetitions included, and the rest dropped.
#ifndef LIBCPP_SELECTION_DETAIL_H
#define LIBCPP_SELECTION_DETAIL_H

#include <vector>

#include "intvec.h"

namespace libcpp {
namespace detail {

inline std::vector<int> selection(const intvec& list, int n) {
  std::vector<int> out;
  const int k = len(list);
  if (k == 0) {
    out.reserve(n);
    for (int i = 0; i < n; ++i)
      out.push_back(i);
    return out;
  }
  const int* const x = ixptr(list);
  for (int i = 0; i < k; ++i)
    if (x[i] >= 1 && x[i] <= n)
      out.push_back(x[i] - 1);
  return out;
}

} // namespace detail
} // namespace libcpp

#endif // LIBCPP_SELECTION_DETAIL_H
