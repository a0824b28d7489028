// Proposal groups from the PROPOSAL GROUPING block: parsing and checking the
// header and body rows, and the groups of one free parameter each without it.
#include "prop_groups.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "liberr.h"
#include "starbox.h"

namespace movra {

namespace {

// One line of a group as read: its first lrho + 1 tokens by strtod. Element
// n of the line is the n-th token, 0 past the last one (a missing
// correlation), so a group needs no dense (lrho + 1)^2 scratch matrix.
struct group_row {
  std::vector<double> tok;
  double at(int n) const {
    return n >= 1 && n <= static_cast<int>(tok.size()) ? tok[static_cast<std::size_t>(n - 1)] : 0.0;
  }
};

// Splits line at whitespace (trailing whitespace ignored) and converts at
// most maxtok tokens, each by its leading number (0 when it has none).
group_row split_row(const std::string& line, std::size_t maxtok) {
  group_row r;
  const std::size_t n = line.size();
  std::size_t p = 0;
  while (r.tok.size() < maxtok) {
    while (p < n && std::isspace(static_cast<unsigned char>(line[p])))
      ++p;
    if (p >= n)
      break;
    const std::size_t b = p;
    while (p < n && !std::isspace(static_cast<unsigned char>(line[p])))
      ++p;
    const std::string word = line.substr(b, p - b);
    r.tok.push_back(std::strtod(word.c_str(), nullptr));
  }
  return r;
}

// A header index truncated to int; a value that is not finite or whose
// truncation lies outside int becomes 0, which no parameter carries.
int to_index(double x) {
  if (!(x > -2147483649.0 && x < 2147483648.0))
    return 0;
  return static_cast<int>(x);
}

bool is_fixed(const intvec& fixed, int index) {
  const int n = len(fixed);
  if (n == 0)
    return false;
  const int* f = ixptr(fixed);
  return std::binary_search(f, f + n, index);
}

[[noreturn]] void grouping_error() { liberr::error("Error, movraparms, PROPOSAL GROUPING"); }

void report(const std::vector<libdorl::prop_group>& groups, std::ostream& detail) {
  detail << libcpp::starbox("/Prop groups//", '/') << '\n';
  detail << "\t\t Constructed from "
         << "PROPOSAL GROUPING"
         << ", if present; \n";
  detail << "\t\t If not, move one at a time grouping is used.\n";
  detail << "\t\t If rho has fixed elements, they are in Group 0\n";
  detail << "\t\t and not changed during the MCMC iterations.\n";
  detail << "\t\t "
         << "PROPOSAL GROUPING"
         << " correlations have been converted\n";
  detail << "\t\t to variances using the prop_scale vector above.\n";
  detail << "\t\t Frequencies are relative, not absolute.\n\n";
  for (std::size_t g = 0; g < groups.size(); ++g) {
    detail << "     Group " << g << "\n\n";
    detail << "\t freq = " << groups[g].freq << '\n';
    detail << "\t gvec = " << groups[g].gvec << '\n';
    detail << "\t mean = " << groups[g].mean << '\n';
    detail << "\t Vmat = " << groups[g].Vmat << '\n';
  }
}

} // namespace

void build_prop_groups(const std::vector<std::string>& lines, std::size_t title, const realmat& rho,
                       const realmat& prop_scale, const intvec& fixed, const intvec& active,
                       bool print, std::ostream& detail, std::vector<libdorl::prop_group>& groups,
                       std::vector<std::string>& group_lines) {
  const int lrho = rows(rho);

  // Group 0: the fixed parameters, never chosen.
  const int nfixed = len(fixed);
  if (nfixed > 0) {
    libdorl::prop_group g;
    g.freq = 0.0;
    g.gvec = fixed;
    g.mean.resize(nfixed, 1);
    g.Vmat.resize(nfixed, nfixed, 0.0);
    for (int m = 1; m <= nfixed; ++m) {
      g.mean[m] = rho[fixed[m]];
      g.Vmat(m, m) = prop_scale[fixed[m]] * prop_scale[fixed[m]];
    }
    groups.push_back(g);
  }

  if (title < lines.size()) {
    if (lrho >= 1) {
      std::size_t next = title + 1;
      int B = 0; // body rows read over all groups of the block
      do {
        // Header (frequency, k indices) in R[0], body row j in R[j].
        int nrows = lrho;
        std::vector<group_row> R;
        for (int i = 1; i <= nrows; ++i) {
          if (next >= lines.size())
            grouping_error();
          const std::string& line = lines[next++];
          group_lines.push_back(line);
          R.push_back(split_row(line, static_cast<std::size_t>(lrho) + 1));
          const int ntok = static_cast<int>(R.back().tok.size());
          if (i == 1)
            nrows = ntok;
          else
            ++B;
        }

        // Each body row opens with its header index, compared as numbers
        // (q = 1 compares the frequency with itself).
        for (int q = 1; q <= nrows; ++q)
          if (!(R[0].at(q) == R[static_cast<std::size_t>(q - 1)].at(1)))
            grouping_error();

        // Positions q of the header that name free parameters.
        std::vector<int> keep;
        for (int q = 2; q <= nrows; ++q)
          if (!is_fixed(fixed, to_index(R[0].at(q))))
            keep.push_back(q);

        if (!keep.empty()) {
          const int k = static_cast<int>(keep.size());
          libdorl::prop_group g;
          g.freq = R[0].at(1);
          g.gvec.resize(k);
          g.mean.resize(k, 1);
          g.Vmat.resize(k, k);
          for (int m = 1; m <= k; ++m) {
            g.gvec[m] = to_index(R[0].at(keep[static_cast<std::size_t>(m - 1)]));
            g.mean[m] = rho[g.gvec[m]];
          }
          for (int l = 1; l <= k; ++l) {
            const int ql = keep[static_cast<std::size_t>(l - 1)];
            for (int m = 1; m <= k; ++m) {
              const group_row& row =
                  R[static_cast<std::size_t>(keep[static_cast<std::size_t>(m - 1)] - 1)];
              g.Vmat(m, l) = row.at(ql) * prop_scale[g.gvec[m]] * prop_scale[g.gvec[l]];
            }
          }
          groups.push_back(g);
        }
      } while (B < lrho);
    }
  } else {
    // One group per free parameter.
    const int nactive = len(active);
    for (int a = 1; a <= nactive; ++a) {
      libdorl::prop_group g;
      g.freq = 1.0;
      g.gvec.resize(1, active[a]);
      g.mean.resize(1, 1, rho[active[a]]);
      g.Vmat.resize(1, 1, prop_scale[active[a]] * prop_scale[active[a]]);
      groups.push_back(g);
    }
  }

  if (print)
    report(groups, detail);
}

} // namespace movra
