// The cost of a HESK model and the reader's budget: the cost function at the
// budget's boundary, the reader refusing exactly there before it builds
// anything, the cost against the heap that reading and a criterion really
// take (measured by the allocator of this test program), oversize files
// ending the run with exit status 1 also under an address-space limit, and a
// failed allocation during construction ending with a message.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "movra_objfun.h"
#include "parmfile.h"
#include "parmfile_detail.h"
#include "realmat.h"
#include "support/handlers.h"
#include "support/scratch_test.h"
#include "support/text_files.h"

// ------------------------------------------------------ measuring allocator
// Every operator new of this program records its block: live and peak bytes
// as the C library's allocator spends them (the request, its size word,
// rounded up to 16, at least 32), and a switch that makes the throwing form
// fail for requests of a given size and more.

namespace {

struct heap_state {
  long long live = 0;
  long long peak = 0;
  std::size_t fail_from = 0; // 0: never fail
};

heap_state& heap() {
  static heap_state h;
  return h;
}

constexpr std::size_t head = 16; // keeps the alignment of malloc

long long footprint(std::size_t n) {
  const long long c = (static_cast<long long>(n) + 8 + 15) & ~15LL;
  return c < 32 ? 32 : c;
}

[[gnu::noinline]] void* tracked_alloc(std::size_t n) {
  char* p = static_cast<char*>(std::malloc(n + head));
  if (p == nullptr)
    return nullptr;
  *reinterpret_cast<std::size_t*>(p) = n;
  heap_state& h = heap();
  h.live += footprint(n);
  if (h.live > h.peak)
    h.peak = h.live;
  return p + head;
}

[[gnu::noinline]] void tracked_free(void* q) {
  if (q == nullptr)
    return;
  char* p = static_cast<char*>(q) - head;
  heap().live -= footprint(*reinterpret_cast<std::size_t*>(p));
  std::free(p);
}

void* throwing_alloc(std::size_t n) {
  if (heap().fail_from != 0 && n >= heap().fail_from)
    throw std::bad_alloc();
  if (void* p = tracked_alloc(n))
    return p;
  throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t n) { return throwing_alloc(n); }
void* operator new[](std::size_t n) { return throwing_alloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return tracked_alloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return tracked_alloc(n); }
void operator delete(void* p) noexcept { tracked_free(p); }
void operator delete[](void* p) noexcept { tracked_free(p); }
void operator delete(void* p, std::size_t) noexcept { tracked_free(p); }
void operator delete[](void* p, std::size_t) noexcept { tracked_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { tracked_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { tracked_free(p); }

namespace {

namespace detail = hesk::parmfile_detail;
using lines_t = std::vector<std::string>;

// Heap bytes above the level at the start of a measurement, at their peak.
class peak_meter {
public:
  peak_meter() : base_(heap().live) { heap().peak = base_; }
  long long peak() const { return heap().peak - base_; }

private:
  long long base_;
};

// ---------------------------------------------------------------- fixtures

// The example study's HESK parameter file, as shipped.
const char* const example_text = R"(OPTIMIZATION DESCRIPTION (required)
gpd_jumps1   Project name, pname, char*
       9.0   Version of HESK, heskver, float
        15   Maximum number of primary iterations, itmax0, int
       385   Maximum number of secondary iterations, itmax1, int
   1.0e-08   Convergence tolerance, toler, float
         0   Write detailed output if print=1, int
         0   Task, 0 fit, 1 res, 2 mu, 3 sig, 4 plot, 5 sim, 6 usr, task, int
         0   Increase simulation length by this amount, extra, int
       1.0   Scale factor for plots, sfac, float
    100542   Seed for simulations, iseed, int
       100   Number of plot grid points, ngrid, int
         1   Statistics not computed if kilse=1, int
DATA DESCRIPTION (required)
         1   Dimension of the series, M, int
        12   Number of observations, n, int
         4   Observations that only start the lags, drop, int
         0   Condition set for plot, 0 mean, t obs t, cond, int
         0   Read the data again, reread, int
hesk.data    File name, any length, no embedded blanks, dsn, string
1            Column of the series, fields, intvec
TRANSFORM DESCRIPTION (required)
         0   Normalize with the stored mean and variance, useold, int
         0   Make the variance diagonal, diag, int
         0   Squash, 1 spline, 2 logistic, otherwise none, squash, int
       4.0   Inflection point of the squash, inflec, float
POLYNOMIAL START VALUE DESCRIPTION (required)
         0   Degree of the polynomial in z, Kz, int
         0   Degree of the interactions in z, Iz, int
       0.0   Constant added to the squared polynomial, eps0, float
         1   Lags in the polynomial part, Lp, int
         0   Maximum degree of z terms that depend on x, maxKz, int
         0   Maximum interaction of z terms that depend on x, maxIz, int
         0   Degree of the polynomial in x, Kx, int
         0   Degree of the interactions in x, Ix, int
MEAN FUNCTION START VALUE DESCRIPTION (required)
         0   Lags in the location, Lu, int
         1   Intercept, icept, int
VARIANCE FUNCTION START VALUE DESCRIPTION (required)
         0   GARCH lags, Lg, int
         s   GARCH type, Qtype, char
         0   ARCH lags, Lr, int
         s   ARCH type, Ptype, char
         0   Leverage lags, Lv, int
         s   Leverage type, Vtype, char
         0   Level effect lags, Lw, int
         s   Level effect type, Wtype, char
PARMFILE HISTORY (optional)
#
# Example study: shape xi and scale 100 sigma of generalized Pareto jumps,
# estimated from each of 1000 replicates by a chain on the moment criterion
# of the user model; the replicates are drawn at xi = 0.25, 100 sigma = 60.
#
#
#
)";

lines_t example() { return testsupport::lines_of(example_text); }

std::size_t title_line(const lines_t& lines, const std::string& title) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(title) != std::string::npos)
      return i;
  ADD_FAILURE() << "no line holds " << title;
  return 0;
}

// Value line k (1-based) of the block with the title replaced by a number.
lines_t with(lines_t lines, const std::string& title, std::size_t k, long long v) {
  lines[title_line(lines, title) + k] = std::to_string(v);
  return lines;
}

lines_t plus(lines_t lines, const std::string& title, const std::vector<std::string>& values) {
  lines.push_back(title);
  lines.insert(lines.end(), values.begin(), values.end());
  return lines;
}

const std::string poly = "POLYNOMIAL START VALUE DESCRIPTION";
const std::string mean = "MEAN FUNCTION START VALUE DESCRIPTION";
const std::string var = "VARIANCE FUNCTION START VALUE DESCRIPTION";

// The example with the polynomial lag Lp (222222235 once ran out of memory).
lines_t example_lag(long long Lp) { return with(example(), poly, 4, Lp); }

// A 2 KB file that once ran out of memory: Lp = 1000, Kx = Ix = 2, one series.
lines_t lag_1000_degree_2() { return with(with(example_lag(1000), poly, 7, 2), poly, 8, 2); }

// The example without its intercept: every order at its least, so that a
// file of the families below differs from the least model in one count.
lines_t least() { return with(example(), mean, 2, 0); }

// The orders of the least model with the given lag counts.
detail::model_orders least_orders(long long Lp, long long Lu, long long Lr) {
  detail::model_orders m;
  m.M = 1;
  m.has_poly = m.has_mean = m.has_var = true;
  m.poly_start = m.poly_rebuilt = {0, 0, Lp, 0, 0, 0, 0};
  m.mean_start = m.mean_rebuilt = {Lu, false};
  m.var_start = m.var_rebuilt = {0, 's', Lr, 's', 0, 's', 0, 's'};
  return m;
}

struct outcome {
  bool ok = false;
  std::vector<std::string> warnings;
  std::string error;
};

// Reads the lines; while it reads, throwing allocations of fail_from bytes
// and more fail (none when 0).
outcome read(hesk::parmfile& pf, const lines_t& lines, std::size_t fail_from = 0) {
  outcome o;
  testsupport::throwing_handlers errors;
  testsupport::warning_log warnings;
  std::ostringstream detail;
  try {
    heap().fail_from = fail_from;
    o.ok = pf.set_parms(lines, detail);
    heap().fail_from = 0;
  } catch (const liberr::lib_error& e) {
    heap().fail_from = 0;
    o.error = e.msg;
  }
  o.warnings = testsupport::warning_log::messages();
  return o;
}

const std::string refused = "Warning, bad or too few items in ";

// ---------------------------------------------------- the budget's boundary

// A family of files whose cost grows with one count k, the orders the
// reader builds for it, and the title that names it once it is too large.
struct family {
  const char* name;
  lines_t (*file)(long long k);
  detail::model_orders (*orders)(long long k);
  const char* title;
};

// Each block is named when its own count makes the model too large, the
// other blocks at their least: the polynomial lag, its increment, the
// location lag and the ARCH lag.
const family families[] = {
    {"polynomial lag", [](long long k) { return with(least(), poly, 4, k); },
     [](long long k) { return least_orders(k, 0, 0); }, "POLYNOMIAL START VALUE DESCRIPTION"},
    {"polynomial lag increment",
     [](long long k) {
       return plus(least(), "POLYNOMIAL DESCRIPTION",
                   {"0", "0", "0", std::to_string(k - 1), "0", "0", "0", "0"});
     },
     [](long long k) {
       detail::model_orders m = least_orders(1, 0, 0);
       m.poly_rebuilt.Lp = k;
       return m;
     },
     "POLYNOMIAL DESCRIPTION"},
    {"location lag", [](long long k) { return with(least(), mean, 1, k); },
     [](long long k) { return least_orders(1, k, 0); }, "MEAN FUNCTION START VALUE DESCRIPTION"},
    {"ARCH lag", [](long long k) { return with(least(), var, 3, k); },
     [](long long k) { return least_orders(1, 0, k); },
     "VARIANCE FUNCTION START VALUE DESCRIPTION"},
};

// The largest count of the family whose model fits the budget, by
// bisection on the cost alone.
long long largest_fitting(const family& f) {
  long long lo = 1, hi = 2;
  while (detail::model_cost(f.orders(hi)) <= detail::model_budget)
    hi *= 2;
  while (hi - lo > 1) {
    const long long mid = lo + (hi - lo) / 2;
    (detail::model_cost(f.orders(mid)) <= detail::model_budget ? lo : hi) = mid;
  }
  return lo;
}

TEST(parmfile_budget, cost_at_the_boundary) {
  EXPECT_EQ(detail::model_budget, std::int64_t{1} << 26);
  for (const family& f : families) {
    SCOPED_TRACE(f.name);
    const long long k = largest_fitting(f);
    EXPECT_GT(k, 1000);
    EXPECT_LE(detail::model_cost(f.orders(k)), detail::model_budget);
    EXPECT_GT(detail::model_cost(f.orders(k + 1)), detail::model_budget);
    // The reader's verdict on the two files, without building either.
    EXPECT_EQ(detail::over_budget(f.file(k), 1), nullptr);
    const char* title = detail::over_budget(f.file(k + 1), 1);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, f.title);
  }
}

TEST(parmfile_budget, reader_refuses_just_over_the_budget_before_building) {
  for (const family& f : families) {
    SCOPED_TRACE(f.name);
    hesk::parmfile pf;
    const lines_t lines = f.file(largest_fitting(f) + 1);
    const peak_meter meter;
    const outcome o = read(pf, lines);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, "");
    ASSERT_FALSE(o.warnings.empty());
    EXPECT_EQ(o.warnings.back(), refused + f.title);
    // Nothing of the model was built: the members are as constructed, and
    // the read took a few kilobytes beside the text.
    EXPECT_EQ(pf.get_heskden().get_la(), 0);
    EXPECT_EQ(pf.get_afunc().get_la(), 0);
    EXPECT_EQ(pf.get_rfunc().get_lRparms(), 0);
    EXPECT_LT(meter.peak(), 64 * 1024);
  }
}

// The least model of M series: its density's work, its location's M x M
// block, its packed R0 and the information matrix of the M^2 + M(M + 1)/2
// + 1 parameters grow with M alone, so a large enough series count is
// refused where it is first known to fit no model, with the transform
// record, before the transform's start values are sized.
lines_t least_of(int M) {
  std::string fields;
  for (int i = 1; i <= M; ++i)
    fields += std::to_string(i) + " ";
  lines_t l = with(least(), "DATA DESCRIPTION", 1, M);
  l[title_line(l, "DATA DESCRIPTION") + 7] = fields;
  return l;
}

TEST(parmfile_budget, series_count_at_the_boundary) {
  int M = 1;
  while (detail::model_cost(detail::least_model(M + 1)) <= detail::model_budget)
    ++M;
  EXPECT_GT(M, 10);
  {
    hesk::parmfile pf;
    const outcome o = read(pf, least_of(M));
    EXPECT_TRUE(o.ok) << o.error;
    EXPECT_EQ(pf.get_heskden().get_ly(), M);
  }
  hesk::parmfile pf;
  const outcome o = read(pf, least_of(M + 1));
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.warnings, std::vector<std::string>{refused + "TRANSFORM DESCRIPTION"});
  EXPECT_EQ(len(pf.get_tranparms().variance), 0);
  EXPECT_EQ(pf.get_heskden().get_la(), 0);
}

// ------------------------------------------------------------ oversize files

TEST(parmfile_budget, oversize_files_are_refused_with_the_message) {
  const struct {
    const char* name;
    lines_t lines;
  } files[] = {{"Lp = 222222235", example_lag(222222235)},
               {"Lp = 1000, Kx = Ix = 2", lag_1000_degree_2()}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    hesk::parmfile pf;
    const peak_meter meter;
    const outcome o = read(pf, f.lines);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.warnings, std::vector<std::string>{refused + "POLYNOMIAL START VALUE DESCRIPTION"});
    EXPECT_FALSE(pf.get_parms_ok());
    EXPECT_LT(meter.peak(), 64 * 1024);
  }
}

using parmfile_budget_file = testsupport::scratch_test;

void write_lines(const std::string& name, const lines_t& lines) {
  std::ofstream os(name, std::ios::binary);
  for (const std::string& l : lines)
    os << l << '\n';
}

TEST_F(parmfile_budget_file, oversize_file_ends_the_run_with_status_one) {
  write_lines("hesk.parmfile", example_lag(222222235));
  std::ostringstream detail;
  EXPECT_EXIT(movra::movra_objfun("hesk.parmfile", detail), testing::ExitedWithCode(1),
              "^Warning, bad or too few items in POLYNOMIAL START VALUE DESCRIPTION\n"
              "Error, movra_objfun, cannot read parmfile\n$");
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PARMFILE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define PARMFILE_SANITIZED 1
#endif
#endif

// The criterion reads the file of Lp = 1000, Kx = Ix = 2 in a child process
// limited to 1 GB of address space: it ends with the reader's refusal and
// status 1, where it once ran into the limit. Sanitizers reserve far more
// address space than any such limit allows.
TEST_F(parmfile_budget_file, refusal_under_an_address_space_limit) {
#ifdef PARMFILE_SANITIZED
  GTEST_SKIP() << "address-space limits break the sanitizers";
#else
  write_lines("hesk.parmfile", lag_1000_degree_2());
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
    if (setrlimit(RLIMIT_AS, &limit) != 0 || !std::freopen("stderr.txt", "w", stderr))
      _exit(99);
    std::ostringstream detail;
    movra::movra_objfun f("hesk.parmfile", detail);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(testsupport::read_file("stderr.txt"),
            "Warning, bad or too few items in POLYNOMIAL START VALUE DESCRIPTION\n"
            "Error, movra_objfun, cannot read parmfile\n");
#endif
}

// ------------------------------------------------ cost against the real heap

// A model of M series with every block the reader builds: polynomial,
// location and scale descriptions and their increments.
struct model_spec {
  const char* name;
  int M;
  int Kz, Iz, Lp, maxKz, maxIz, Kx, Ix;
  int dKz, dLp, dKx;
  int Lu, icept, dLu;
  int Lg;
  char Qtype;
  int Lr;
  char Ptype;
  int Lv;
  char Vtype;
  int dLg;
};

const int data_n = 60;

lines_t file_of(const model_spec& s) {
  std::ostringstream o;
  o << "OPTIMIZATION DESCRIPTION\nmeasure_10\n9.0\n20\n20\n1e-5\n0\n0\n0\n1.0\n1234\n25\n1\n"
    << "DATA DESCRIPTION\n"
    << s.M << "\n"
    << data_n << "\n5\n0\n0\ndata.dat\n";
  for (int i = 1; i <= s.M; ++i)
    o << i << " ";
  o << "\nTRANSFORM DESCRIPTION\n0\n0\n0\n2.0\n"
    << "POLYNOMIAL START VALUE DESCRIPTION\n"
    << s.Kz << "\n"
    << s.Iz << "\n0.0\n"
    << s.Lp << "\n"
    << s.maxKz << "\n"
    << s.maxIz << "\n"
    << s.Kx << "\n"
    << s.Ix << "\n"
    << "POLYNOMIAL DESCRIPTION\n"
    << s.dKz << "\n0\n0\n"
    << s.dLp << "\n0\n0\n"
    << s.dKx << "\n0\n"
    << "MEAN FUNCTION START VALUE DESCRIPTION\n"
    << s.Lu << "\n"
    << s.icept << "\n"
    << "MEAN FUNCTION DESCRIPTION\n"
    << s.dLu << "\n0\n"
    << "VARIANCE FUNCTION START VALUE DESCRIPTION\n"
    << s.Lg << "\n"
    << s.Qtype << "\n"
    << s.Lr << "\n"
    << s.Ptype << "\n"
    << s.Lv << "\n"
    << s.Vtype << "\n0\ns\n"
    << "VARIANCE FUNCTION DESCRIPTION\n"
    << s.dLg << "\n"
    << s.Qtype << "\n0\n"
    << s.Ptype << "\n0\n"
    << s.Vtype << "\n0\ns\n";
  return testsupport::lines_of(o.str());
}

detail::model_orders orders_of(const model_spec& s) {
  detail::model_orders m;
  m.M = s.M;
  m.has_poly = m.has_mean = m.has_var = true;
  m.poly_start = {s.Kz, s.Iz, s.Lp, s.maxKz, s.maxIz, s.Kx, s.Ix};
  m.poly_rebuilt = {s.Kz + s.dKz, s.Iz, s.Lp + s.dLp, s.maxKz, s.maxIz, s.Kx + s.dKx, s.Ix};
  m.mean_start = {s.Lu, s.icept != 0};
  m.mean_rebuilt = {s.Lu + s.dLu, s.icept != 0};
  m.var_start = {s.Lg, s.Qtype, s.Lr, s.Ptype, s.Lv, s.Vtype, 0, 's'};
  m.var_rebuilt = {s.Lg + s.dLg, s.Qtype, s.Lr, s.Ptype, s.Lv, s.Vtype, 0, 's'};
  return m;
}

// Shapes where each part of the cost leads in turn: long lag stacks
// (vectors of the stack), wide x bases (the lists and search trees of
// multi-indices and the nesting table), many density terms, many GARCH
// lags of the full type (the lag records), and many parameters (the
// information matrix).
const model_spec measured[] = {
    {"long stack", 1, 0, 0, 3000, 0, 0, 0, 0, 0, 500, 0, 0, 1, 0, 0, 's', 0, 's', 0, 's', 0},
    {"wide x basis", 1, 0, 0, 300, 0, 0, 1, 1, 0, 20, 0, 0, 1, 0, 0, 's', 0, 's', 0, 's', 0},
    {"x basis nested", 1, 2, 2, 150, 2, 2, 1, 1, 0, 10, 0, 0, 1, 0, 0, 's', 0, 's', 0, 's', 0},
    {"density terms", 3, 8, 8, 1, 8, 8, 1, 1, 0, 0, 0, 1, 1, 0, 0, 's', 1, 's', 0, 's', 0},
    {"interactions", 2, 4, 2, 2, 2, 1, 2, 1, 1, 1, 1, 2, 1, 1, 1, 'd', 1, 'f', 1, 's', 1},
    {"GARCH records", 3, 2, 2, 1, 2, 2, 1, 1, 0, 0, 0, 1, 1, 0, 20, 'f', 1, 'f', 0, 's', 0},
    {"every block full", 4, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 2, 1, 0, 5, 'f', 5, 'f', 2, 'f', 0},
    {"many parameters", 2, 2, 2, 4, 2, 2, 2, 2, 0, 0, 0, 1, 0, 0, 0, 's', 1, 'd', 0, 's', 0},
};

TEST(parmfile_budget, cost_bounds_the_readers_heap) {
  testsupport::warning_log warnings; // nesting notes of the increments
  for (const model_spec& s : measured) {
    SCOPED_TRACE(s.name);
    const lines_t lines = file_of(s);
    const std::int64_t cost = detail::reader_cost(orders_of(s));
    long long peak = 0;
    {
      hesk::parmfile pf;
      std::ostringstream os;
      const peak_meter meter;
      ASSERT_TRUE(pf.set_parms(lines, os));
      peak = meter.peak();
    }
    // Never below what reading holds, and not far above it.
    EXPECT_GE(8 * cost, peak);
    EXPECT_LE(8 * cost, 3 * peak);
  }
}

using parmfile_budget_criterion = testsupport::scratch_test;

TEST_F(parmfile_budget_criterion, cost_bounds_the_criterions_heap) {
  testsupport::warning_log warnings;
  for (const model_spec& s : measured) {
    SCOPED_TRACE(s.name);
    write_lines("hesk.parmfile", file_of(s));
    {
      std::ofstream d("data.dat");
      d.precision(17);
      for (int t = 1; t <= data_n; ++t) {
        for (int i = 1; i <= s.M; ++i)
          d << std::sin(0.37 * t * i) + 0.2 * std::cos(1.3 * t + i) << ' ';
        d << '\n';
      }
    }
    realmat sim(s.M, data_n);
    for (int t = 1; t <= data_n; ++t)
      for (int i = 1; i <= s.M; ++i)
        sim(i, t) = std::cos(0.29 * t * i);
    long long peak = 0;
    {
      std::ostringstream detail;
      const peak_meter meter;
      // The second criterion is built while the shared work copy still
      // holds the model of the first.
      {
        movra::movra_objfun first("hesk.parmfile", detail);
        first(sim);
      }
      movra::movra_objfun second("hesk.parmfile", detail);
      second(sim);
      peak = meter.peak();
    }
    const std::int64_t cost = detail::model_cost(orders_of(s));
    EXPECT_GE(8 * cost, peak);
    EXPECT_LT(cost, detail::model_budget);
  }
}

TEST(parmfile_budget, moderate_model_builds) {
  // Two series, a quartic density, x terms in two lags and every scale
  // block: far inside the budget, and built as before.
  const model_spec s = measured[4];
  EXPECT_LT(detail::model_cost(orders_of(s)), detail::model_budget / 100);
  testsupport::warning_log warnings;
  hesk::parmfile pf;
  const outcome o = read(pf, file_of(s));
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_TRUE(pf.get_parms_ok());
  // Closed forms of the rebuilt orders (Kz 5, Iz 2, Lp 3, Kx 3, Ix 1 for
  // two series): la = C(4, 2) + 2 (5 - 2) = 12; the x basis in a stack of
  // 6 has C(7, 1) + 6 (3 - 1) = 19 terms; A's rows are the zero index, the
  // one-variable terms up to degree 2 (no interaction is of degree 1 or
  // less).
  EXPECT_EQ(pf.get_heskden().get_la(), 12);
  EXPECT_EQ(pf.get_afunc().get_ncolA(), 19);
  EXPECT_EQ(pf.get_afunc().get_nrowA(), 5);
  EXPECT_EQ(pf.get_ufunc().get_lag(), 3);
  EXPECT_EQ(pf.get_rfunc().get_q(), 2);
}

// ------------------------------------------------------------- the backstop

// The model of "density terms" (165 density terms, 30 MB of cost) read
// while every throwing allocation of 1 KB or more fails, as on a machine
// that has less to give than the budget allows: the first is the list of
// the density's multi-indices.
lines_t backstop_model() { return file_of(measured[3]); }

TEST(parmfile_budget, failed_allocation_during_construction_is_reported) {
  hesk::parmfile pf;
  const outcome o = read(pf, backstop_model(), 1024);
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.error, "Error, parmfile, operator new failed.");
  EXPECT_FALSE(pf.get_parms_ok());
}

TEST(parmfile_budget, failed_allocation_ends_the_run_with_status_one) {
  const lines_t lines = backstop_model();
  EXPECT_EXIT(
      {
        hesk::parmfile pf;
        std::ostringstream detail;
        heap().fail_from = 1024;
        pf.set_parms(lines, detail);
      },
      testing::ExitedWithCode(1), "^Error, parmfile, operator new failed\\.\n$");
}

} // namespace
