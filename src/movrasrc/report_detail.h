// Blocks of the detail report that the MOVRA parameter file and the default
// criterion write alike: the two ends of a data set, so that a reader can
// check what was read and how it was transformed.
#ifndef MOVRASRC_REPORT_DETAIL_H
#define MOVRASRC_REPORT_DETAIL_H

#include <ostream>
#include <string>

#include "intvec.h"
#include "realmat.h"
#include "starbox.h"

namespace movra {
namespace detail {

// Columns 1..12 and n-11..n of Y (all rows), each under its box "First 12
// <what>" and "Last 12 <what>", what naming the columns ("observations",
// "normalized observations", ...); columns outside Y are left out.
inline void write_first_last_12(std::ostream& os, const std::string& what, const realmat& Y,
                                int n) {
  os << libcpp::starbox(("/First 12 " + what + "//").c_str(), '/');
  os << Y("", seq(1, 12));
  os << libcpp::starbox(("/Last 12 " + what + "//").c_str(), '/');
  os << Y("", seq(n - 11, n));
}

} // namespace detail
} // namespace movra

#endif
