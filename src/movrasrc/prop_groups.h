// Proposal groups of the chain from the PROPOSAL GROUPING block of the
// MOVRA parameter file: a header line (relative frequency, k parameter
// indices), then k body rows (the index, its correlations R with the
// header's parameters); the move covariance is R(m, l) s[g_m] s[g_l] for the
// proposal scales s. Fixed parameters form group 0 of frequency 0; without
// the block each free parameter is a group of its own, of variance s_i^2.
#ifndef MOVRASRC_PROP_GROUPS_H
#define MOVRASRC_PROP_GROUPS_H

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "intvec.h"
#include "mcmc.h"
#include "realmat.h"

namespace movra {

// Appends the groups to groups and every line the block reader consumed to
// group_lines. lines is the whole file; title is the index of the block's
// title line in it, lines.size() when the block is absent. rho and
// prop_scale are lrho x 1; fixed and active are the ascending lists of
// fixed and free indices (fixed null when none is fixed). When print is
// set the groups are reported to detail under the "Prop groups" banner.
void build_prop_groups(const std::vector<std::string>& lines, std::size_t title, const realmat& rho,
                       const realmat& prop_scale, const intvec& fixed, const intvec& active,
                       bool print, std::ostream& detail, std::vector<libdorl::prop_group>& groups,
                       std::vector<std::string>& group_lines);

} // namespace movra

#endif // MOVRASRC_PROP_GROUPS_H
