// HESK parameter file reader: the field parsers through whole files, the
// echo against a text written out from the report layout, the model parts
// with their start values, masks and nesting increments, and truncated or
// corrupted files, which must end in a defined outcome.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "parmfile.h"
#include "support/handlers.h"
#include "support/scratch_test.h"
#include "support/text_files.h"

namespace {

using lines_t = std::vector<std::string>;

// ---------------------------------------------------------------- fixtures

// A complete file of one series with every block, in the writer's layout;
// its one increment adds a lag to the location.
const char* const complete_text = R"(PARMFILE HISTORY (optional)
#
# This parmfile was written by HESK Version 9.0 using the following line from
# control.dat, which was read as char*, char*, float, float, int, int
# -----------------------------------------------------------------------------
#      input_file          output_file         fnew      fold   nstart   jseed
# -------------------- -------------------- --------- --------- ------ --------
# golden.in golden.out 0.0 0.0 0 1
# -----------------------------------------------------------------------------
# If fnew is negative, only the polynomial part of the model is perturbed.
# Similarly for fold.
#
# kept history line
OPTIMIZATION DESCRIPTION (required)
golden_one     Project name, pname, char*
       9.0     HESK version, defines format of this file, heskver, float
        10     Maximum number of primary iterations, itmax0, int
        20     Maximum number of secondary iterations, itmax1, int
  1.00e-05     Convergence tolerance, toler, float
         1     Write detailed output if print=1, int
         0     task, 0 fit, 1 res, 2 mu, 3 sig, 4 plt, 5 sim, 6 usr, int
         0     Increase simulation length by extra, int
  2.50e+00     Scale factor for plots, sfac, float
      1234     Seed for simulations, iseed, int
        25     Number of plot grid points, ngrid, int
         1     Statistics not computed if kilse=1, int
DATA DESCRIPTION (required)
         1     Dimension of the time series, M, int
        50     Number of observations, n, int
         5     Provision for initial lags, must have 3<drop<n, int
        60     Condition set for plt is mean if cond=0, it-th obs if it, int
         1     Reread, do not use data from prior fit, if reread=1, int
y.dat          File name, any length, no embedded blanks, dsn, string
3              Read these white space separated fields, fields, intvec
TRANSFORM DESCRIPTION (required)
         1     Normalize using start values if useold=1 else compute, int
         0     Make variance matrix diagonal if diag=1, int
         2     Spline transform x if squash=1, logistic if squash=2, int
  2.00e+00     Inflection point of transform in normalized x, inflec, float
TRANSFORM START VALUES FOR mean (optional)
   1.50000000000000000e+00
TRANSFORM START VALUES FOR variance (optional)
   4.00000000000000000e+00
POLYNOMIAL START VALUE DESCRIPTION (required)
         2     Degree of the polynomial in z, Kz, int
         2     Degree of interactions in z, Iz, int
  1.00e-03     Zero or positive to get positive HESK for MOVRA, eps0, float
         1     Lags in polynomial part, Lp, int
         1     Max degree of z polynomial that depends on x, maxKz, int
         0     Max interaction of z polynomial that depends on x, maxIz, int
         1     Degree of the polynomial in x, Kx, int
         1     Degree of the interactions x, Ix, int
POLYNOMIAL START VALUES FOR a0 (optional)
   2.50000000000000000e-01    0
POLYNOMIAL START VALUES FOR A (optional)
   1.00000000000000000e+00    0
   5.00000000000000000e-01    1
  -2.00000000000000000e-01    1
   1.00000000000000000e-01    1
MEAN FUNCTION START VALUE DESCRIPTION (required)
         1     Lags in VAR part, Lu, int
         1     Intercept if icept=1, int
MEAN FUNCTION START VALUES FOR b0 (optional)
   1.00000000000000000e-01    1
MEAN FUNCTION START VALUES FOR B (optional)
   5.00000000000000000e-01    1
VARIANCE FUNCTION START VALUE DESCRIPTION (required)
         1     Lags in GARCH (autoregressive) part, may be zero, Lg, int
         s     Coded 's','d','f' for scalar, diagonal, full, Qtype, char
         1     Lags in ARCH (moving average) part, may be zero, Lr, int
         s     Coded 's','d','f' for scalar, diagonal, full, Ptype, char
         0     Lags in leverage effect of GARCH, may be zero, Lv, int
         s     Coded 's','d','f' for scalar, diagonal, full, Vtype, char
         0     Lags in additive level effect, may be zero, Lw, int
         s     Coded 's','d','f' for scalar, diagonal, full, Wtype, char
POLYNOMIAL DESCRIPTION (optional)
         0     Increment or decrement to Kz, int
         0     Increment or decrement to Iz, int
  0.00e+00     Increment or decrement to eps0, float
         0     Increment or decrement to Lp, int
         0     Increment or decrement to maxKz, int
         0     Increment or decrement to maxIz, int
         0     Increment or decrement to Kx, int
         0     Increment or decrement to Ix, int
MEAN FUNCTION DESCRIPTION (optional)
         1     Increment or decrement to Lu, int
         0     Increment or decrement to icept, int
VARIANCE FUNCTION DESCRIPTION (optional)
         0     Increment or decrement to GARCH lag Lg, int
         s     Coded 's','d','f' for scalar, diagonal, full, Qtype, char
         0     Increment or decrement to ARCH lag Lr, int
         s     Coded 's','d','f' for scalar, diagonal, full, Ptype, char
         0     Increment or decrement to leverage effect lag Lv, int
         s     Coded 's','d','f' for scalar, diagonal, full, Vtype, char
         0     Increment or decrement to level effect lag Lw, int
         s     Coded 's','d','f' for scalar, diagonal, full, Wtype, char
VARIANCE FUNCTION START VALUES FOR Rparms (optional)
   1.00000000000000000e+00    1
   3.00000000000000000e-01    1
   9.00000000000000000e-01    0
)";

// Builds a new vector on each call, so a test can edit its copy through with(), plus() or
// increments() without changing what another test starts from.
lines_t complete() { return testsupport::lines_of(complete_text); }

// A fields line naming columns 1..M.
std::string many_fields(int M) {
  // many_fields(3) gives "1 2 3 ". The fields scan needs M column numbers, so a test with a large
  // M, such as the 46341 series of the size test, must supply a line this long to get past the
  // data block.
  std::string s;
  for (int i = 1; i <= M; ++i)
    s += std::to_string(i) + " ";
  return s;
}

// The required blocks alone for M series: a model with a0 (the first-degree
// terms) and A (1 x 1 + M), an intercept and one ARCH and one GARCH lag;
// print off unless asked.
lines_t minimal(int M, bool print = false) {
  std::ostringstream os;
  // The project name has exactly ten characters because a shorter line is refused, see
  // pname_is_the_first_ten_columns. No increment blocks and no start value blocks are written, so
  // tests append them with plus() or increments().
  os << "OPTIMIZATION DESCRIPTION\n"
     << "minimal_10\n9.0\n10\n20\n1e-5\n"
     << (print ? 1 : 0) << "\n0\n0\n1.0\n1234\n25\n1\n"
     << "DATA DESCRIPTION\n"
     << M << "\n50\n5\n0\n0\ndata.dat\n"
     << many_fields(M) << "\n"
     << "TRANSFORM DESCRIPTION\n0\n0\n0\n2.0\n"
     << "POLYNOMIAL START VALUE DESCRIPTION\n1\n1\n0.0\n1\n0\n0\n1\n0\n"
     << "MEAN FUNCTION START VALUE DESCRIPTION\n1\n1\n"
     << "VARIANCE FUNCTION START VALUE DESCRIPTION\n1\ns\n1\ns\n0\ns\n0\ns\n";
  return testsupport::lines_of(os.str());
}

// Index of the first line containing the title, lines.size() when none does.
std::size_t first_line(const lines_t& lines, const std::string& title) {
  std::size_t i = 0;
  // A plain, case-sensitive substring search from the top, so the first match wins. Case keeps
  // POLYNOMIAL START VALUES FOR A apart from the a0 block above it, and POLYNOMIAL DESCRIPTION
  // does not match POLYNOMIAL START VALUE DESCRIPTION.
  while (i < lines.size() && lines[i].find(title) == std::string::npos)
    ++i;
  return i;
}

// Whether any line contains the title.
bool holds(const lines_t& lines, const std::string& title) {
  return first_line(lines, title) < lines.size();
}

// Index of the first line containing the title, which must be there.
std::size_t at(const lines_t& lines, const std::string& title) {
  const std::size_t i = first_line(lines, title);
  if (i < lines.size())
    return i;
  // ADD_FAILURE marks the test as failed but does not leave it. Returning index 0 lets the caller
  // go on with a usable position.
  ADD_FAILURE() << "no line holds " << title;
  return 0;
}

// Replaces value line k (1-based) of the block with the title.
lines_t with(lines_t lines, const std::string& title, std::size_t k, const std::string& text) {
  // The title line is offset 0, so k = 1 is the line right below it. The caller must keep k inside
  // the block, since a larger k would overwrite the next title. The vector is passed by value,
  // which lets calls be nested to change several lines.
  lines[at(lines, title) + k] = text;
  return lines;
}

// Appends a block at the end of the file.
lines_t plus(lines_t lines, const std::string& title, const lines_t& values) {
  // The end of the file will do as the place because blocks are looked up by title and not by
  // position, which reverse_block_order_reads_the_same confirms.
  lines.push_back(title);
  lines.insert(lines.end(), values.begin(), values.end());
  return lines;
}

// Sets the value lines of an increment block, appending the block when the
// file has none.
lines_t increments(lines_t lines, const std::string& title, const lines_t& values) {
  // Serves both base files: complete() already holds the three increment blocks, so their lines
  // are overwritten, while minimal() has none and gets the block appended.
  const std::size_t i = first_line(lines, title);
  if (i == lines.size())
    return plus(lines, title, values);
  // Overwrites in place and keeps the line count. There must be no more values than the block has
  // lines, two for the mean function and eight for the polynomial and the variance function.
  for (std::size_t k = 0; k < values.size(); ++k)
    lines[i + 1 + k] = values[k];
  return lines;
}

// What an interpretation ended in: its result, the warnings issued, the
// error that ended it (empty when none) and what it wrote.
struct outcome {
  // Stays false when set_parms ends in an exception, so tests may check it after an error too.
  bool ok = false;
  std::vector<std::string> warnings;
  std::string error;
  std::string echo;
};

// The caller supplies the parser so that it can look at the stored parts afterwards, also after a
// refusal or an error. The handlers and the warning log are locals created before the call, so
// they are in place while the parser works.
outcome run(hesk::parmfile& pf, const lines_t& lines) {
  outcome o;
  testsupport::throwing_handlers errors;
  testsupport::warning_log warnings;
  std::ostringstream os;
  try {
    // When this throws, the assignment does not happen and ok keeps its initial false.
    o.ok = pf.set_parms(lines, os);
  } catch (const liberr::lib_error& e) {
    // Only the library's own error type is turned into a result. Another exception, for instance
    // std::bad_alloc, passes through and fails the test.
    o.error = e.msg;
  }
  // Collected while the log object is still alive and after the catch, so warnings issued before
  // an error are kept as well.
  o.warnings = testsupport::warning_log::messages();
  // Also holds the part of the report that was written before an error ended the reading.
  o.echo = os.str();
  return o;
}

// For tests that need only the outcome. The parser is new, so no history or model from an earlier
// reading can influence the result.
outcome run(const lines_t& lines) {
  hesk::parmfile pf;
  return run(pf, lines);
}

// The title of the refused block is appended to this. Tests compare the whole list of messages, so
// a second or a differently worded warning fails them.
const std::string too_few = "Warning, bad or too few items in ";

// The tests that read files run in a scratch directory of their own.
using parmfile_file = testsupport::scratch_test;

// Writes text as the named file, byte for byte.
void write_text(const std::string& name, const std::string& text) {
  // Binary mode keeps the line ends as given on platforms that translate them. The stream is a
  // temporary, so the file is flushed and closed at the end of this statement, before a test reads
  // it.
  std::ofstream(name, std::ios::binary) << text;
}

// ------------------------------------------------------ printed layouts
// The report layouts of the matrix library, to write expected text by hand:
// a matrix of at most six columns from its 12-character element fields, an
// integer vector, and the banner of a title.

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Fields must come ready-made at twelve characters each, and the row number must have one digit,
// or the columns no longer line up. The first row sets the column count, so there must be at least
// one row.
std::string mat(const std::vector<std::vector<std::string>>& rows_) {
  const int nc = static_cast<int>(rows_[0].size());
  // Left margin that centres the columns in a width of 72: one column gives (72 - 12) / 2 + 1 = 31
  // blanks, two columns give 25, six give 1.
  const int m = (72 - 12 * nc) / 2 + 1;
  // The header is indented six more than the rows because the row label "Row  1" takes six
  // characters.
  std::string s = "\n\n" + blanks(m + 6);
  // Six blanks, "Col", two blanks and one digit make twelve characters, the width of an element
  // field.
  for (int j = 1; j <= nc; ++j)
    s += "      Col  " + std::to_string(j);
  s += "\n\n";
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    s += blanks(m) + "Row  " + std::to_string(i + 1);
    for (const std::string& f : rows_[i])
      s += f;
    s += "\n";
  }
  return s;
}

// Expected for the V and W items, whose lag counts are zero in complete_text.
const std::string null_matrix = "\n" + blanks(34) + "Null matrix\n";

// Integer vector of one-digit values and at most nine elements.
std::string ivec(const std::vector<int>& v) {
  // For example ivec({3}) gives an empty line and then "Row 1   3" after 36 blanks. Rows are
  // numbered from 1, as in the library's own indexing.
  std::string s = "\n";
  for (std::size_t k = 0; k < v.size(); ++k)
    s += blanks(36) + "Row " + std::to_string(k + 1) + "   " + std::to_string(v[k]) + "\n";
  return s;
}

// The frame is 70 characters wide, a star on either side of 68 inner columns, and set in by five
// blanks.
std::string banner(const std::string& title) {
  const std::string stars = blanks(5) + std::string(70, '*') + "\n";
  const std::string empty = blanks(5) + "*" + blanks(68) + "*\n";
  // The left part is rounded down and the right part takes the rest, so the frame closes for odd
  // lengths too. "Parmfile interpretation" has 23 characters, which gives 22 blanks on the left
  // and 23 on the right.
  const int l = (68 - static_cast<int>(title.size())) / 2;
  const int r = 68 - static_cast<int>(title.size()) - l;
  return "\n\n" + stars + empty + blanks(5) + "*" + blanks(l) + title + blanks(r) + "*\n" + empty +
         stars;
}

// Begins with a newline and ends without one, because mat() starts with its own two newlines.
const std::string notes = "\n(Mask, coded 0 for fixed, 1 for active)"
                          "\n(But, in the code sometimes coded -1 for fixed, 0 for active)";

// The echo of complete_text, written from the report's layout.
std::string complete_echo() {
  // Both fields are twelve characters wide. An exact zero prints as 0.0, not as 0.00000, so it
  // needs a field of its own.
  const std::string one = "     1.00000";
  const std::string zero = "         0.0";
  std::string e;
  // The report starts with the input lines repeated as they are, and the interpretation follows
  // under a second banner.
  e += banner("Input parmfile") + "\n";
  for (const std::string& line : complete())
    e += line + "\n";
  e += banner("Parmfile interpretation") + "\n";
  e += "     In the code, some notational conventions differ from the documentation.\n"
       "     These differences are noted in the output; e.g., M = ly or Lg = q.\n";

  // heskver keeps its decimal as 9.0, while the other floats appear in the stream's default form:
  // 1e-05, 2.5, and later 2 for inflec. The flags read true and false because the report switches
  // the stream to boolalpha.
  e += "\nOPTIMIZATION DESCRIPTION\n"
       "\t pname = golden_one\n"
       "\t heskver = 9.0\n"
       "\t itmax0 = 10\n"
       "\t itmax1 = 20\n"
       "\t toler = 1e-05\n"
       "\t print = true\n"
       "\t task = 0\n"
       "\t extra = 0\n"
       "\t sfac = 2.5\n"
       "\t iseed = 1234\n"
       "\t ngrid = 25\n"
       "\t kilse = true\n";
  // cond shows 50 although the file asks for 60: the value is limited to n = 50 before it is
  // echoed.
  e += "\nDATA DESCRIPTION\n"
       "\t M = 1\n"
       "\t n = 50\n"
       "\t drop = 5\n"
       "\t cond = 50\n"
       "\t reread = true\n"
       "\t dsn = y.dat\n"
       "\t fields:  3\n";
  e += "\nTRANSFORM DESCRIPTION\n"
       "\t useold = true\n"
       "\t diag = false\n"
       "\t squash = 2\n"
       "\t inflec = 2\n";
  e += "\nTRANSFORM START VALUES FOR mean\n(Values are from constructed object)" +
       mat({{"     1.50000"}}) + "\n";
  e += "\nTRANSFORM START VALUES FOR variance\n(Values are from constructed object)" +
       mat({{"     4.00000"}}) + "\n";

  // This item appears twice, for the start model and for the model after the increments. The
  // polynomial increments of complete_text are all zero, so the two differ only in the word passed
  // in. The sizes follow from the fields: Kz = 2 in one series gives the degrees 0, 1, 2 and la =
  // 3. maxKz = 1 lets degrees 0 and 1 depend on x, so rows 1 and 2 belong to A and row 3 to a0. Kx
  // = 1 with one lag gives the two columns of A.
  auto poly_fields = [](const std::string& word) {
    return std::string("\t Kz = 2\n"
                       "\t Iz = 2\n"
                       "\t e0 = 0.001 = eps0\n"
                       "\t lag = 1 = lagP\n"
                       "\t maxKz = 1\n"
                       "\t maxIz = 0\n"
                       "\t Kx = 1\n"
                       "\t Ix = 1\n"
                       "\n"
                       "\t ly = 1 = M\n"
                       "\t lx = 1 = M\n"
                       "\t la = 3\n"
                       "\t lR = 1\n"
                       "\t nrowa0 = 1\n"
                       "\t nrowA = 2\n"
                       "\t ncolA = 2\n"
                       "\n"
                       "\t alpha:\n"
                       "\t\t   Row   1   Lambda 0\n"
                       "\t\t   Row   2   Lambda 1\n"
                       "\t\t   Row   3   Lambda 2\n"
                       "\t Note: If you make modifications, be aware that alpha is\n"
                       "\t       indexed from zero in the code.\n\n"
                       "\t odx:") +
           ivec({3}) +
           "\t Note: odx indicates rows of alpha that a0 determines.\n\t idx:" + ivec({1, 2}) +
           "\t Note: idx indicates rows of alpha that A determines.\n"
           "\t beta:\n"
           "\t\t   Row   1" +
           word +
           "0\n"
           "\t\t   Row   2" +
           word +
           "1\n"
           "\n"
           "\t Note: If you make modifications, be aware that beta is\n"
           "\t       indexed from zero in the code.\n\n";
  };
  const std::string a0 = mat({{"     0.25000"}});
  // The mask prints as in the file, 0 for fixed, although the parser stores -1 for it. The stored
  // number plus 1 is what appears in the report.
  const std::string a0_mask = mat({{zero}});
  // The file lists A column by column: 1, 0.5, -0.2, 0.1 becomes the first column (1, 0.5) and the
  // second column (-0.2, 0.1).
  const std::string A = mat({{one, "    -0.20000"}, {"     0.50000", "     0.10000"}});
  // Only A(1,1) is fixed, as the first mask in the file says.
  const std::string A_mask = mat({{zero, one}, {one, one}});
  e += "\nPOLYNOMIAL START VALUE DESCRIPTION\n(Values are from constructed object)\n" +
       poly_fields("   lambda ");
  e += "\nPOLYNOMIAL START VALUES FOR a0\n(Values are from constructed object)" + a0 + notes +
       a0_mask + "\n";
  e += "\nPOLYNOMIAL START VALUES FOR A\n(Values are from constructed object)" + A + notes +
       A_mask + "\n";
  e += "\nPOLYNOMIAL DESCRIPTION\n(Values are after application of increment or decrement)\n"
       "(Values are from reconstructed object)\n" +
       poly_fields("   Lambda ");
  // With zero increments the rebuilt model must repeat the start values and masks exactly, so the
  // same strings are used again.
  e += "\nRevised starting values for a0\n(Values are from reconstructed object)" + a0 + notes +
       a0_mask + "\n";
  e += "\nRevised starting values for A\n(Values are from reconstructed object)" + A + notes +
       A_mask + "\n";

  const std::string mean_fields = "\t lag = 1 = Lu\n"
                                  "\t intercept = true\n\n"
                                  "\t regression = true\n"
                                  "\t ly = 1 = M\n"
                                  "\t lx = 1 = M\n";
  const std::string b0 = mat({{"     0.10000"}});
  const std::string B = mat({{"     0.50000"}});
  const std::string free1 = mat({{one}});
  e += "\nMEAN FUNCTION START VALUE DESCRIPTION\n(Values are from constructed object)\n" +
       mean_fields;
  e += "\nMEAN FUNCTION START VALUES FOR b0\n(Values are from constructed object)" + b0 + notes +
       free1 + "\n";
  e += "\nMEAN FUNCTION START VALUES FOR B\n(Values are from constructed object)" + B + notes +
       free1 + "\n";
  // The one nonzero increment of the file: Lu goes from 1 to 1 + 1 = 2, and the other fields stay
  // as they were.
  e += "\nMEAN FUNCTION DESCRIPTION\n(Values are after application of increment or decrement)\n"
       "(Values are from constructed object)\n"
       "\t lag = 2 = Lu\n"
       "\t intercept = true\n\n"
       "\t regression = true\n"
       "\t ly = 1 = M\n"
       "\t lx = 1 = M\n";
  e += "\nRevised starting values for b0\n(Values are from reconstructed object)" + b0 + notes +
       free1 + "\n";
  // The old coefficient keeps its place in the first column. The column for the added lag starts
  // at 0 and is free, so its mask prints as 1.
  e += "\nRevised starting values for B\n(Values are from reconstructed object)" +
       mat({{"     0.50000", zero}}) + notes + mat({{one, one}}) + "\n";

  // The item lists P before Q, although the file gives the Lg and Qtype lines before Lr and Ptype.
  // lRparms = 3 counts one element each for R0, P and Q. V and W have no lags and add nothing.
  const std::string var_fields = "\t p = 1 = Lr\n"
                                 "\t Ptype = s\n"
                                 "\t q = 1 = Lg\n"
                                 "\t Qtype = s\n"
                                 "\t v = 0 = Lv\n"
                                 "\t Vtype = s\n"
                                 "\t w = 0 = Lw\n"
                                 "\t Wtype = s\n"
                                 "\n"
                                 "\t ly = 1 = M\n"
                                 "\t lx = 1 = M\n"
                                 "\t lR = 1\n"
                                 "\t rowsP = 1\n"
                                 "\t colsP = 1\n"
                                 "\t rowsQ = 1\n"
                                 "\t colsQ = 1\n"
                                 "\t rowsV = 0\n"
                                 "\t colsV = 0\n"
                                 "\t rowsW = 0\n"
                                 "\t colsW = 0\n"
                                 "\t lRparms = 3\n";
  // The vector holds R0, P and Q in that order, so the file's 1.0, 0.3 and 0.9 turn up again as
  // the separate matrices below.
  const std::string rparms = mat({{one}, {"     0.30000"}, {"     0.90000"}});
  // The third element is fixed because its mask in the file is 0.
  const std::string rmask = mat({{one}, {one}, {zero}});
  const std::string matrices = "(Rparms is the vec of the following matrices)\n\n"
                               "\t R0:" +
                               mat({{one}}) + "\n\t P:" + mat({{"     0.30000"}}) +
                               "\n\t Q:" + mat({{"     0.90000"}}) + "\n\t V:" + null_matrix +
                               "\n\t W:" + null_matrix + "\n";
  e += "\nVARIANCE FUNCTION START VALUE DESCRIPTION\n(Values are from constructed object)\n" +
       var_fields;
  e += "\nVARIANCE FUNCTION START VALUES FOR Rparms\n(Values are from constructed object)\n\n"
       "\t Rparms:" +
       rparms + notes + "\n\n\t Rparms mask:" + rmask + "\n\n" + matrices;
  e += "\nVARIANCE FUNCTION DESCRIPTION\n(Values are after application of increment or decrement)\n"
       "(Values are from reconstructed object)\n" +
       var_fields;
  // The variance increments are zero and the types unchanged, so the vector, its mask and the
  // matrices are repeated from the start model.
  e += "\nRevised starting values for Rparms\n(Values are from reconstructed object)" + rparms +
       notes + rmask + "\n\n" + matrices;
  return e;
}

// ------------------------------------------------------ a complete file

TEST_F(parmfile_file, complete_file_is_read_and_echoed) {
  const std::string name = "complete.dat";
  // Goes through a real file and read_parms(), whereas most other tests hand their lines straight
  // to set_parms() by way of run().
  write_text(name, complete_text);
  testsupport::throwing_handlers h;
  hesk::parmfile pf;
  std::ostringstream os;
  // An ASSERT, because the checks below index into vectors and matrices that are filled only by a
  // successful reading.
  ASSERT_TRUE(pf.read_parms(name.c_str(), os));
  EXPECT_TRUE(pf.get_parms_ok());
  // Compares the whole report in one go, so a change in wording, spacing or order in the writer
  // has to be repeated in complete_echo().
  EXPECT_EQ(os.str(), complete_echo());
  // Printing leaves boolalpha set on the caller's stream. The next test shows that the flag is not
  // touched when print is off.
  EXPECT_TRUE(os.flags() & std::ios::boolalpha);

  // One line remains of the history block: the eleven lines after the title are skipped as its
  // header, and the twelfth is the first one kept.
  ASSERT_EQ(pf.get_history().size(), 1u);
  EXPECT_EQ(pf.get_history()[0], "# kept history line");
  const hesk::optparms& op = pf.get_optparms();
  EXPECT_EQ(op.pname, "golden_one");
  EXPECT_EQ(op.itmax1, 20);
  EXPECT_EQ(op.toler, 1e-5);
  EXPECT_EQ(op.sfac, 2.5);
  EXPECT_TRUE(op.kilse);
  const hesk::datparms& dp = pf.get_datparms();
  EXPECT_EQ(dp.cond, 50);
  EXPECT_EQ(dp.dsn, "y.dat");
  // A vector of one element with the value 3, the column named in the file.
  EXPECT_EQ(dp.fields, intvec(1, 3));
  EXPECT_EQ(pf.get_tranparms().mean[1], 1.5);
  EXPECT_EQ(pf.get_tranparms().variance[1], 4.0);
  EXPECT_EQ(pf.get_heskden().get_e0(), 1e-3);
  // The third value line of the A block: the matrix is filled by columns and has two rows.
  EXPECT_EQ(pf.get_afunc().get_A()(1, 2), -0.2);
  // The file's mask 0 is stored as -1, that is, the number read minus 1.
  EXPECT_EQ(pf.get_afunc_mask().get_a0()[1], -1.0);
  EXPECT_EQ(pf.get_ufunc().get_b0()[1], 0.1);
  EXPECT_EQ(pf.get_rfunc().get_Rparms()[3], 0.9);
  EXPECT_EQ(pf.get_rfunc_mask().get_Rparms()[3], -1.0);
  // squash and inflec are read in the transform block, and the variance model must carry them too.
  EXPECT_EQ(pf.get_rfunc().get_squash(), 2);
  EXPECT_EQ(pf.get_rfunc().get_inflec(), 2.0);
}

TEST(parmfile_read, print_off_writes_nothing_and_keeps_the_bool_format) {
  const outcome o = run(with(complete(), "OPTIMIZATION DESCRIPTION", 6, "         0"));
  EXPECT_TRUE(o.ok);
  EXPECT_TRUE(o.echo.empty());
  // Calls set_parms() directly because run() keeps its stream to itself and the flags are needed
  // here. The handlers therefore have to be installed by hand.
  std::ostringstream os;
  hesk::parmfile pf;
  testsupport::throwing_handlers h;
  EXPECT_TRUE(pf.set_parms(with(complete(), "OPTIMIZATION DESCRIPTION", 6, "0"), os));
  EXPECT_FALSE(os.flags() & std::ios::boolalpha);
}

TEST(parmfile_read, optimization_echo_precedes_its_test) {
  // The task codes run from 0 to 6, so 7 is refused. With print on, the values must appear before
  // the refusal, so that the user can see which one was wrong.
  const outcome o = run(with(minimal(1, true), "OPTIMIZATION DESCRIPTION", 7, "7"));
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.warnings, std::vector<std::string>{too_few + "OPTIMIZATION DESCRIPTION"});
  EXPECT_NE(o.echo.find("\t task = 7\n\t extra = 0\n"), std::string::npos);
  // The pattern includes the tab and "M =", which only the interpreted item has. The title alone
  // would also match the repeated input lines.
  EXPECT_EQ(o.echo.find("DATA DESCRIPTION\n\t M ="), std::string::npos);
}

TEST(parmfile_read, reverse_block_order_reads_the_same) {
  // Blocks taken one by one from the end of the complete file.
  const lines_t fwd = complete();
  std::vector<lines_t> blocks;
  for (const std::string& line : fwd) {
    // A title starts a new block and other lines join the latest one. The first line of the file
    // is the history title, so there is a block before the first push_back below.
    if (line.find("DESCRIPTION") != std::string::npos ||
        line.find("START VALUES") != std::string::npos || line.find("HISTORY") != std::string::npos)
      blocks.emplace_back();
    blocks.back().push_back(line);
  }
  lines_t rev;
  // Only the order of the blocks is reversed, not the lines inside them. Increments now come
  // before the start values, and start values before the description that sets their size, yet the
  // result must be the same.
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
    rev.insert(rev.end(), it->begin(), it->end());
  hesk::parmfile a, b;
  const outcome oa = run(a, fwd), ob = run(b, rev);
  ASSERT_TRUE(oa.ok);
  ASSERT_TRUE(ob.ok);
  // Compares values from the polynomial, variance and mean parts and the history, because each
  // comes from other blocks.
  EXPECT_EQ(a.get_afunc().get_A(), b.get_afunc().get_A());
  EXPECT_EQ(a.get_rfunc().get_Rparms(), b.get_rfunc().get_Rparms());
  EXPECT_EQ(a.get_ufunc_mask().get_B(), b.get_ufunc_mask().get_B());
  EXPECT_EQ(a.get_history(), b.get_history());
}

TEST_F(parmfile_file, missing_file_and_empty_file_give_false) {
  const std::string empty = "empty.dat";
  write_text(empty, "");
  testsupport::throwing_handlers h;
  hesk::parmfile pf;
  std::ostringstream os;
  // This name was not written, so the file cannot be opened. Both this case and the empty file
  // return false without an exception and without output.
  EXPECT_FALSE(pf.read_parms((empty + ".none").c_str(), os));
  EXPECT_FALSE(pf.read_parms(empty.c_str(), os));
  EXPECT_FALSE(pf.get_parms_ok());
  EXPECT_TRUE(os.str().empty());
}

TEST_F(parmfile_file, last_line_without_newline_counts) {
  std::string text = complete_text;
  // Removes the newline after the last value line, the third Rparms entry with mask 0. If that
  // line were dropped, its stored mask could not be the -1 checked below.
  text.pop_back();
  const std::string name = "nonl.dat";
  write_text(name, text);
  testsupport::throwing_handlers h;
  hesk::parmfile pf;
  std::ostringstream os;
  ASSERT_TRUE(pf.read_parms(name.c_str(), os));
  EXPECT_EQ(pf.get_rfunc_mask().get_Rparms()[3], -1.0);
}

// ------------------------------------------------------------- field kinds

struct int_case {
  const char* line;
  // Checked for refused lines too, because the value stays in the record after a refusal, limited
  // to int.
  int value; // itmax1 read from the line
  bool ok;
};

// Each case as the itmax1 line of a minimal file: read, or refused with the
// block's warning (and no warning when read).
void expect_itmax1_lines(const std::vector<int_case>& cases) {
  // The whole warning list is compared, so an accepted line must produce none and a refused line
  // exactly one.
  for (const int_case& c : cases) {
    SCOPED_TRACE(c.line);
    hesk::parmfile pf;
    const outcome o = run(pf, with(minimal(1), "OPTIMIZATION DESCRIPTION", 4, c.line));
    EXPECT_EQ(o.ok, c.ok);
    EXPECT_EQ(pf.get_optparms().itmax1, c.value);
    EXPECT_EQ(o.warnings, c.ok ? std::vector<std::string>{}
                               : std::vector<std::string>{too_few + "OPTIMIZATION DESCRIPTION"});
  }
}

TEST(parmfile_fields, integer_fields_read_ten_columns) {
  // The ten-column cut decides several cases: "1234567890123" reads as 1234567890, and "
  // 21474836478" reads as 21474836 since two blanks use up two columns. Text without leading
  // digits, or a sign apart from its digits, gives 0 and is not refused here. 2147483647 is the
  // largest value accepted.
  const std::vector<int_case> cases = {
      {"        20", 20, true},
      {"  -7     comment", -7, true},
      {"+12", 12, true},
      {"12", 12, true},
      {" \t 42abc", 42, true},
      {"abc", 0, true},
      {"", 0, true},
      {"- 5", 0, true},
      {"1234567890123", 1234567890, true},
      {"  21474836478", 21474836, true},
      {"2147483647", INT_MAX, true},
      {"-999999999", -999999999, true},
      {"2147483648", INT_MAX, false},
      {"9999999999", INT_MAX, false},
  };
  expect_itmax1_lines(cases);
}

// The integer field in its corners: ten columns, like strtol, taken in 64
// bits and refused outside int. A minus sign leaves nine columns of digits,
// so no ten-column field lies below INT_MIN; a refused value is kept
// clamped to int.
TEST(parmfile_fields, integer_field_corners) {
  // The explicit length 3 keeps the NUL and the 9 after it. A std::string made from the bare
  // literal would end after the 7.
  const std::string nul("7\0"
                        "9",
                        3);
  // A sign takes one of the ten columns: "+2147483647" is cut to +214748364 and "-2147483648" to
  // -214748364, so neither reaches the limits of int. The base is ten, so "0x10" stops at the x
  // and gives 0, and "1e5" gives 1. 4294967296 is there because it would turn into 0 if narrowed
  // to 32 bits.
  const std::vector<int_case> cases = {
      {"", 0, true},
      {"          ", 0, true},
      {" \t\r\v\f", 0, true},
      {"12        comment", 12, true},
      {"12\t", 12, true},
      {"+-5", 0, true},
      {"-+5", 0, true},
      {"--5", 0, true},
      {"0x10", 0, true},
      {"1e5", 1, true},
      {"3.9", 3, true},
      {"-0", 0, true},
      {"0000000012", 12, true},
      {"+2147483647", 214748364, true},
      {"-2147483648", -214748364, true},
      {"-2147483649", -214748364, true},
      {" -2147483648", -21474836, true},
      {"-999999999", -999999999, true},
      {"2147483646", 2147483646, true},
      {"2147483648", INT_MAX, false},
      {"4294967296", INT_MAX, false},
      {"99999999999999999999999999999999", INT_MAX, false},
  };
  expect_itmax1_lines(cases);
  // A NUL byte is a character like any other: it ends the digits.
  hesk::parmfile pf;
  // Runs apart from the table because int_case holds a C string, which would end at the NUL.
  EXPECT_TRUE(run(pf, with(minimal(1), "OPTIMIZATION DESCRIPTION", 4, nul)).ok);
  EXPECT_EQ(pf.get_optparms().itmax1, 7);
}

// An increment is read like any integer field and summed in 64 bits with the
// order before it; only the sum is tested against int.
TEST(parmfile_fields, increments_are_summed_before_the_range_test) {
  // The intercept of the complete file is 1: 1 + 2147483646 lies in int and
  // is nonzero, 1 + 2147483647 does not, though the field itself does.
  hesk::parmfile pf;
  EXPECT_TRUE(run(pf, with(complete(), "MEAN FUNCTION DESCRIPTION", 2, "2147483646")).ok);
  EXPECT_TRUE(pf.get_ufunc().get_icept());
  for (std::size_t k : {1u, 2u}) {
    SCOPED_TRACE(k);
    const outcome o = run(with(complete(), "MEAN FUNCTION DESCRIPTION", k, "2147483647"));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.warnings, std::vector<std::string>{too_few + "MEAN FUNCTION DESCRIPTION"});
  }
  hesk::parmfile low;
  EXPECT_TRUE(run(low, with(complete(), "MEAN FUNCTION DESCRIPTION", 2, "-1")).ok);
  EXPECT_FALSE(low.get_ufunc().get_icept()); // 1 - 1
}

struct double_case {
  const char* line;
  double value; // toler
  bool ok;
};

TEST(parmfile_fields, floating_fields_read_ten_columns) {
  // The tolerance must be positive: 0 from "abc" and the negative value are both refused but
  // remain stored. "12345678901e-3" is cut after ten columns, which drops the last digit and the
  // exponent and leaves 1234567890.
  const std::vector<double_case> cases = {
      {"  1.00e-08     Convergence", 1e-8, true}, {"1e-3xyz", 1e-3, true}, {"   .5", 0.5, true},
      {"12345678901e-3", 1234567890.0, true},     {"abc", 0.0, false},     {"-1e-5", -1e-5, false},
  };
  for (const double_case& c : cases) {
    SCOPED_TRACE(c.line);
    hesk::parmfile pf;
    const outcome o = run(pf, with(minimal(1), "OPTIMIZATION DESCRIPTION", 5, c.line));
    EXPECT_EQ(o.ok, c.ok);
    EXPECT_EQ(pf.get_optparms().toler, c.value);
  }
  // Not finite: refused by the record test.
  for (const char* line : {"nan", "inf", "-inf", "1e999"}) {
    // The stored value is not compared here, since nan is equal to nothing, itself included. 1e999
    // is too large for a double and becomes infinite.
    SCOPED_TRACE(line);
    const outcome o = run(with(minimal(1), "OPTIMIZATION DESCRIPTION", 5, line));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.warnings, std::vector<std::string>{too_few + "OPTIMIZATION DESCRIPTION"});
  }
  for (const char* line : {"nan", "inf"}) {
    SCOPED_TRACE(line);
    const outcome s = run(with(minimal(1), "OPTIMIZATION DESCRIPTION", 9, line)); // sfac
    EXPECT_FALSE(s.ok);
    const outcome i = run(with(minimal(1), "TRANSFORM DESCRIPTION", 4, line)); // inflec
    EXPECT_FALSE(i.ok);
    EXPECT_EQ(i.warnings, std::vector<std::string>{too_few + "TRANSFORM DESCRIPTION"});
  }
}

TEST(parmfile_fields, heskver_must_be_nine) {
  EXPECT_TRUE(run(with(minimal(1), "OPTIMIZATION DESCRIPTION", 2, "9")).ok);
  EXPECT_TRUE(run(with(minimal(1), "OPTIMIZATION DESCRIPTION", 2, "  9.000000")).ok);
  EXPECT_FALSE(run(with(minimal(1), "OPTIMIZATION DESCRIPTION", 2, "9.5")).ok);
  // All eight characters lie inside the ten columns, so the small difference is seen and refused.
  EXPECT_FALSE(run(with(minimal(1), "OPTIMIZATION DESCRIPTION", 2, "9.000001")).ok);
}

TEST(parmfile_fields, flags_are_nonzero_integers) {
  // A flag goes through the integer parser and is then tested against zero: "  -3" is true, while
  // "x1" has no leading digits, reads as 0 and is false without a warning.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"0", false}, {"1", true}, {"  -3", true}, {"x1", false}, {"", false}, {"2 comment", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    hesk::parmfile pf;
    EXPECT_TRUE(run(pf, with(minimal(1), "OPTIMIZATION DESCRIPTION", 12, c.first)).ok);
    EXPECT_EQ(pf.get_optparms().kilse, c.second);
  }
  // A flag outside int is refused rather than narrowed (4294967296 would
  // become 0).
  const outcome o = run(with(minimal(1), "DATA DESCRIPTION", 5, "4294967296"));
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.warnings, std::vector<std::string>{too_few + "DATA DESCRIPTION"});
}

TEST(parmfile_fields, pname_is_the_first_ten_columns) {
  // The line must be at least ten characters long. Ten blanks pass, nine visible characters do
  // not.
  const std::vector<std::pair<const char*, bool>> cases = {{"abcdefghij rest of line", true},
                                                           {"          ", true},
                                                           {"short", false},
                                                           {"123456789", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    hesk::parmfile pf;
    const outcome o = run(pf, with(minimal(1), "OPTIMIZATION DESCRIPTION", 1, c.first));
    EXPECT_EQ(o.ok, c.second);
    // A name that is too short is still stored as it stands. For such a line substr(0, 10) simply
    // returns the whole text.
    EXPECT_EQ(pf.get_optparms().pname, std::string(c.first).substr(0, 10));
  }
}

TEST(parmfile_fields, type_is_the_last_nonblank_of_ten_columns) {
  // Only the first ten columns count: in the third case the description starts in column 11, so
  // the letters in it are not taken. Tabs and a carriage return count as blank, so a line with a
  // Windows line end gives the same type.
  const std::vector<std::pair<const char*, char>> cases = {
      {"         d", 'd'}, {"f", 'f'}, {"  s       Coded 's','d','f'", 's'}, {"\td\r", 'd'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    hesk::parmfile pf;
    EXPECT_TRUE(
        run(pf, with(minimal(1), "VARIANCE FUNCTION START VALUE DESCRIPTION", 4, c.first)).ok);
    EXPECT_EQ(pf.get_rfunc().get_Ptype(), c.second);
  }
  // A blank field is a blank type, which no block without lags tests.
  hesk::parmfile pf;
  EXPECT_TRUE(
      run(pf, with(minimal(1), "VARIANCE FUNCTION START VALUE DESCRIPTION", 6, "     ")).ok);
  EXPECT_EQ(pf.get_rfunc().get_Vtype(), ' ');
  // With lags, the constructor refuses a type it does not know.
  const outcome o = run(with(minimal(1), "VARIANCE FUNCTION START VALUE DESCRIPTION", 4, "  s  x"));
  EXPECT_EQ(o.error, "Error, rfunc, rfunc, Ptype must be 's', 'd', or 'f'");
}

TEST(parmfile_fields, data_file_name_is_a_whole_line_token) {
  // A name of 600 characters shows that neither the ten-column rule nor a short buffer applies to
  // this line. Leading blanks are skipped, and the name ends at the first blank after it.
  const std::string name(600, 'n');
  hesk::parmfile pf;
  EXPECT_TRUE(run(pf, with(minimal(1), "DATA DESCRIPTION", 6, "  " + name + ".dat   comment")).ok);
  EXPECT_EQ(pf.get_datparms().dsn, name + ".dat");
}

struct fields_case {
  int M;
  const char* line;
  std::vector<int> fields; // empty: the not-enough-fields error
};

TEST(parmfile_fields, fields_line_scan) {
  // The scan takes M numbers and ignores what follows, so "3 1 7 comment" gives 3 and 1 for two
  // series. Zero is accepted as the first number but not as the second, and a negative number or a
  // word ends in the error.
  const std::vector<fields_case> cases = {
      {2, "   3   1", {3, 1}},
      {2, "3 1 7 comment", {3, 1}},
      {2, "0 4", {0, 4}},
      {1, "12abc", {12}},
      {3, "1 2", {}},
      {2, "-1 2", {}},
      {2, "1 x2", {}},
      {2, "1 0", {}},
      {1, "", {}},
  };
  for (const fields_case& c : cases) {
    SCOPED_TRACE(c.line);
    hesk::parmfile pf;
    const outcome o = run(pf, with(minimal(c.M), "DATA DESCRIPTION", 7, c.line));
    if (c.fields.empty()) {
      // The message quotes the offending line in full, without cutting or trimming.
      EXPECT_EQ(o.error, std::string("Error, parmfile, not enough fields this line:\n") + c.line);
    } else {
      EXPECT_TRUE(o.ok);
      // The length is asserted first because the loop below indexes as far as M.
      ASSERT_EQ(len(pf.get_datparms().fields), c.M);
      for (int i = 1; i <= c.M; ++i)
        EXPECT_EQ(pf.get_datparms().fields[i], c.fields[i - 1]);
    }
  }
  // A column number beyond int is refused, not narrowed.
  const outcome o = run(with(minimal(1), "DATA DESCRIPTION", 7, "99999999999999999999999"));
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.warnings, std::vector<std::string>{too_few + "DATA DESCRIPTION"});
}

TEST(parmfile_fields, series_count_must_be_positive) {
  // M sizes the fields vector. A count of 0 or less therefore ends in the vector library's own
  // error, before the parser's test of the record could issue its warning.
  EXPECT_EQ(run(with(minimal(1), "DATA DESCRIPTION", 1, "0")).error,
            "Error, resize, cannot fill a null intvec");
  EXPECT_EQ(run(with(minimal(1), "DATA DESCRIPTION", 1, "-2")).error,
            "Error, intvec, resize, length not positive");
}

TEST(parmfile_fields, cond_is_clamped_to_the_sample) {
  // n is 50 in the minimal file, so the accepted range is 0 to 50. Print is on in order to check
  // that the echo shows the limited value and not the one in the file.
  for (const std::pair<const char*, int>& c :
       std::vector<std::pair<const char*, int>>{{"-5", 0}, {"53", 50}, {"7", 7}}) {
    hesk::parmfile pf;
    const outcome o = run(pf, with(minimal(1, true), "DATA DESCRIPTION", 4, c.first));
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(pf.get_datparms().cond, c.second);
    EXPECT_NE(o.echo.find("\t cond = " + std::to_string(c.second) + "\n"), std::string::npos);
  }
}

struct drop_case {
  const char* n;
  const char* drop;
  bool ok;
};

TEST(parmfile_fields, data_record_test) {
  // The rule is 3 < drop < n with both ends excluded: for n = 5 only 4 is allowed, and with n = 0
  // no value fits.
  const std::vector<drop_case> cases = {
      {"50", "3", false}, {"5", "4", true}, {"50", "50", false}, {"0", "4", false}};
  for (const drop_case& c : cases) {
    SCOPED_TRACE(std::string(c.n) + " " + c.drop);
    const outcome o =
        run(with(with(minimal(1), "DATA DESCRIPTION", 2, c.n), "DATA DESCRIPTION", 3, c.drop));
    EXPECT_EQ(o.ok, c.ok);
    if (!c.ok) {
      EXPECT_EQ(o.warnings, std::vector<std::string>{too_few + "DATA DESCRIPTION"});
    }
  }
}

TEST(parmfile_fields, data_field_outside_int_fails_the_record_test_after_the_scan) {
  // Read, scanned, clamped and echoed like any other value, then refused by
  // the record test.
  for (std::size_t k : {3u, 4u, 5u}) {
    SCOPED_TRACE(k);
    const outcome o = run(with(minimal(1, true), "DATA DESCRIPTION", k, "9999999999"));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.warnings, std::vector<std::string>{too_few + "DATA DESCRIPTION"});
    EXPECT_NE(o.echo.find("\nDATA DESCRIPTION\n\t M = 1\n\t n = 50\n"), std::string::npos);
  }
  // The fields line is scanned before the record is tested.
  const outcome o =
      run(with(with(minimal(1), "DATA DESCRIPTION", 3, "9999999999"), "DATA DESCRIPTION", 7, "x"));
  EXPECT_EQ(o.error, "Error, parmfile, not enough fields this line:\nx");
  EXPECT_TRUE(o.warnings.empty());
  // The size M n is refused at once, even when both fields lie beyond int's
  // product range.
  const outcome big = run(with(with(minimal(1), "DATA DESCRIPTION", 1, "2147483647"),
                               "DATA DESCRIPTION", 2, "9999999999"));
  EXPECT_FALSE(big.ok);
  EXPECT_TRUE(big.error.empty()) << big.error;
  EXPECT_EQ(big.warnings, std::vector<std::string>{too_few + "DATA DESCRIPTION"});
}

// ------------------------------------------------------ transform values

TEST(parmfile_transform, missing_starts_and_the_diagonal_switch) {
  {
    hesk::parmfile pf;
    // useold is 0 in the minimal file, so absent start values are no cause for a warning. The mean
    // is 0 and the variance the identity.
    const outcome o = run(pf, minimal(2));
    EXPECT_TRUE(o.ok);
    EXPECT_TRUE(o.warnings.empty());
    EXPECT_EQ(pf.get_tranparms().mean, realmat(2, 1, 0.0));
    EXPECT_EQ(pf.get_tranparms().variance(1, 1), 1.0);
    EXPECT_EQ(pf.get_tranparms().variance(2, 1), 0.0);
    EXPECT_EQ(pf.get_tranparms().variance(2, 2), 1.0);
  }
  {
    hesk::parmfile pf;
    // With useold = 1 the file promises start values. The same defaults are used when they are
    // absent, but now with one warning for the mean and one for the variance.
    const outcome o = run(pf, with(minimal(2), "TRANSFORM DESCRIPTION", 1, "1"));
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.warnings, (std::vector<std::string>{
                              "Warning, parmfile, no starts found, mean put to zero",
                              "Warning, parmfile, no starts found, variance put to identity"}));
    EXPECT_EQ(pf.get_tranparms().mean, realmat(2, 1, 0.0));
  }
  {
    hesk::parmfile pf;
    // diag = 1 clears the off-diagonal elements after they were read: the values 4, 0.5, 0.25, 9
    // leave 4 and 9.
    lines_t l = with(minimal(2), "TRANSFORM DESCRIPTION", 2, "1");
    l = plus(l, "TRANSFORM START VALUES FOR variance", {"4", "0.5 comment", "0.25", "9"});
    // Transform values go without a mask, and a line without a number gives 0 and no refusal. This
    // differs from the coefficient lines below, where such a word ends in an error.
    l = plus(l, "TRANSFORM START VALUES FOR mean", {"  -1.5", "abc"});
    EXPECT_TRUE(run(pf, l).ok);
    const realmat& v = pf.get_tranparms().variance;
    EXPECT_EQ(v(1, 1), 4.0);
    EXPECT_EQ(v(2, 1), 0.0);
    EXPECT_EQ(v(1, 2), 0.0);
    EXPECT_EQ(v(2, 2), 9.0);
    EXPECT_EQ(pf.get_tranparms().mean[1], -1.5);
    EXPECT_EQ(pf.get_tranparms().mean[2], 0.0);
  }
  {
    // Transform start values that are not finite fail the transform test.
    for (const char* bad : {"nan", "inf", "1e400"}) {
      SCOPED_TRACE(bad);
      const outcome o = run(plus(minimal(1), "TRANSFORM START VALUES FOR mean", {bad}));
      EXPECT_FALSE(o.ok);
      EXPECT_EQ(o.warnings, std::vector<std::string>{too_few + "TRANSFORM DESCRIPTION"});
    }
  }
}

// ----------------------------------------------------- value and mask lines

struct ss_case {
  const char* line;
  double value;
  // The file's 1 for a free coefficient is stored as 0, and its 0 for a fixed one as -1.
  double mask; // stored: the number read minus 1
  // Expected also when the case ends in an error, since the warnings about the substitution come
  // before the numeric test.
  std::vector<std::string> warnings;
  // nullptr marks a line that must be accepted.
  const char* error;
};

// Each case as the first line of a0's start values of a complete file.
void expect_start_value_lines(const std::vector<ss_case>& cases) {
  for (const ss_case& c : cases) {
    SCOPED_TRACE(c.line);
    hesk::parmfile pf;
    // The a0 block of the complete file holds one coefficient, so the edited line is the whole
    // block and its result is element 1.
    const outcome o = run(pf, with(complete(), "POLYNOMIAL START VALUES FOR a0", 1, c.line));
    EXPECT_EQ(o.warnings, c.warnings);
    if (c.error) {
      EXPECT_EQ(o.error, c.error);
    } else {
      EXPECT_TRUE(o.ok);
      EXPECT_EQ(pf.get_afunc().get_a0()[1], c.value);
      EXPECT_EQ(pf.get_afunc_mask().get_a0()[1], c.mask);
    }
  }
}

TEST(parmfile_start_values, value_and_mask_lines) {
  // A line with one word is taken as a value and gets the mask 1, an empty line becomes "0 1", and
  // either way two warnings are issued. The substitute is then tested as a number, so "2.5x" gives
  // both warnings and after them an error. Lines with two words skip the warnings, and further
  // words are ignored. Masks are not limited to 0 and 1: "7 3" stores 2.
  const std::string W1 = "Warning, parmfile, cannot interpret this line: ";
  const std::vector<ss_case> cases = {
      {"", 0.0, 0.0, {W1 + "\"\"", "Warning, parmfile, 0 1 substituted for \"\""}, nullptr},
      {"   \t",
       0.0,
       0.0,
       {W1 + "\"   \t\"", "Warning, parmfile, 0 1 substituted for \"   \t\""},
       nullptr},
      {"2.5",
       2.5,
       0.0,
       {W1 + "\"2.5\"", "Warning, parmfile, 2.5 1 substituted for \"2.5\""},
       nullptr},
      {"  2.5  ",
       2.5,
       0.0,
       {W1 + "\"  2.5  \"", "Warning, parmfile, 2.5 1 substituted for \"  2.5  \""},
       nullptr},
      {"2.5 0", 2.5, -1.0, {}, nullptr},
      {"   -2.5e-3    1 more words", -2.5e-3, 0.0, {}, nullptr},
      {"7 3", 7.0, 2.0, {}, nullptr},
      {"1 0.5", 1.0, -0.5, {}, nullptr},
      {"abc 1", 0, 0, {}, "Error, parmfile, cannot read line as numeric: abc 1"},
      {"2.5 x", 0, 0, {}, "Error, parmfile, cannot read line as numeric: 2.5 x"},
      {"nan 1", 0, 0, {}, "Error, parmfile, cannot read line as numeric: nan 1"},
      {"2.5 nan", 0, 0, {}, "Error, parmfile, cannot read line as numeric: 2.5 nan"},
      {"inf 1", 0, 0, {}, "Error, parmfile, cannot read line as numeric: inf 1"},
      {"1e999 1", 0, 0, {}, "Error, parmfile, cannot read line as numeric: 1e999 1"},
      {"2.5x",
       0,
       0,
       {W1 + "\"2.5x\"", "Warning, parmfile, 2.5x 1 substituted for \"2.5x\""},
       "Error, parmfile, cannot read this as numeric: 2.5x"},
      {"-inf",
       0,
       0,
       {W1 + "\"-inf\"", "Warning, parmfile, -inf 1 substituted for \"-inf\""},
       "Error, parmfile, cannot read this as numeric: -inf"},
  };
  expect_start_value_lines(cases);
}

// A word is numeric when strtod takes every character of it: hexadecimal
// and signed forms pass, a NUL byte inside the word does not.
TEST(parmfile_start_values, numeric_word_corners) {
  // Hexadecimal works for the value and for the mask: 0x1 is 1 and is stored as 0. For the
  // 20-digit mask the subtraction of 1 disappears in double precision, so the expected number is
  // written as the same expression.
  const std::vector<ss_case> cases = {
      {"0x10 1", 16.0, 0.0, {}, nullptr},
      {"+.5 0x1", 0.5, 0.0, {}, nullptr},
      {"1e5 -1", 1e5, -2.0, {}, nullptr},
      {"2.5 99999999999999999999", 2.5, 1e20 - 1.0, {}, nullptr},
      {"2.5 1e400", 0, 0, {}, "Error, parmfile, cannot read line as numeric: 2.5 1e400"},
  };
  expect_start_value_lines(cases);
  // Five characters: 1, NUL, x, blank, 1. The length is given so that the string does not end at
  // the NUL, and the error message must contain the whole line.
  const std::string nul("1\0x 1", 5);
  const outcome o = run(with(complete(), "POLYNOMIAL START VALUES FOR a0", 1, nul));
  EXPECT_EQ(o.error, "Error, parmfile, cannot read line as numeric: " + nul);
}

// The floating field: ten columns like strtod, nothing convertible 0.
TEST(parmfile_fields, floating_field_corners) {
  // In the first case columns 11 and 12 are cut off, so the exponent is -08 and not -0812.
  // Negative zero compares equal to 0 and is refused like it, as the tolerance has to be positive.
  const std::vector<double_case> cases = {
      {"  1.00e-0812", 1e-8, true}, {"0x1p-3", 0.125, true},
      {"+2.5e-3", 2.5e-3, true},    {"", 0.0, false},
      {"          ", 0.0, false},   {"  -0.0", 0.0, false},
  };
  for (const double_case& c : cases) {
    SCOPED_TRACE(c.line);
    hesk::parmfile pf;
    const outcome o = run(pf, with(minimal(1), "OPTIMIZATION DESCRIPTION", 5, c.line));
    EXPECT_EQ(o.ok, c.ok);
    EXPECT_EQ(pf.get_optparms().toler, c.value);
  }
}

TEST(parmfile_start_values, leading_coefficient_is_one_and_fixed) {
  hesk::parmfile pf;
  // The line asks for 0.5 and a free coefficient. Both are overridden: the value becomes 1 and the
  // stored mask -1. Neighbouring elements keep what the file says.
  const outcome o = run(pf, with(complete(), "POLYNOMIAL START VALUES FOR A", 1, "0.5 1"));
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.warnings, std::vector<std::string>{"Warning, parmfile, A(1,1) reset to 1.0"});
  EXPECT_EQ(pf.get_afunc().get_A()(1, 1), 1.0);
  EXPECT_EQ(pf.get_afunc_mask().get_A()(1, 1), -1.0);
  EXPECT_EQ(pf.get_afunc().get_A()(2, 1), 0.5);
}

TEST(parmfile_start_values, file_without_start_value_blocks) {
  hesk::parmfile pf;
  const outcome o = run(pf, minimal(2, true));
  ASSERT_TRUE(o.ok);
  EXPECT_TRUE(o.warnings.empty());
  // Constructor values: A(1,1) = 1, every other coefficient 0, R0 the identity.
  const libhesk::afunc& a = pf.get_afunc();
  const libhesk::afunc& am = pf.get_afunc_mask();
  // Makes sure that a0 has elements, as the comparisons with zero matrices below would prove
  // nothing for an empty one.
  ASSERT_GT(a.get_nrowa0(), 0);
  for (int k = 1; k <= len(a.get_A()); ++k) {
    EXPECT_EQ(a.get_A()[k], k == 1 ? 1.0 : 0.0);
    EXPECT_EQ(am.get_A()[k], k == 1 ? -1.0 : 0.0);
  }
  EXPECT_EQ(a.get_a0(), realmat(a.get_nrowa0(), 1, 0.0));
  EXPECT_EQ(am.get_a0(), realmat(a.get_nrowa0(), 1, 0.0));
  EXPECT_EQ(pf.get_ufunc().get_b0(), realmat(2, 1, 0.0));
  EXPECT_EQ(pf.get_ufunc_mask().get_B(), realmat(2, 2, 0.0));
  const realmat r = pf.get_rfunc().get_Rparms();
  // For two series R0 takes three elements, 1, 0, 1, the upper triangle of the identity. The
  // scalar P and Q add one zero each.
  const double expect_r[] = {1, 0, 1, 0, 0};
  ASSERT_EQ(len(r), 5);
  for (int k = 1; k <= 5; ++k)
    EXPECT_EQ(r[k], expect_r[k - 1]);
  EXPECT_EQ(pf.get_rfunc_mask().get_Rparms(), realmat(5, 1, 0.0));
  // The start-value items are written all the same, masks 1 but for A(1,1).
  for (const char* title :
       {"\nPOLYNOMIAL START VALUES FOR a0\n", "\nPOLYNOMIAL START VALUES FOR A\n",
        "\nMEAN FUNCTION START VALUES FOR b0\n", "\nMEAN FUNCTION START VALUES FOR B\n",
        "\nVARIANCE FUNCTION START VALUES FOR Rparms\n"})
    EXPECT_NE(o.echo.find(title), std::string::npos) << title;
  EXPECT_EQ(o.echo.find("TRANSFORM START VALUES"), std::string::npos);
  // A newline directly after the title finds the interpreted item. The input has no such block, so
  // the repeated input lines cannot match.
  const std::size_t A_item = o.echo.find("\nPOLYNOMIAL START VALUES FOR A\n");
  // The notes contain "active)" twice. Searching again from one past the first hit gives the
  // second, which is the end of the notes, so the next "Row  1" belongs to the mask and not to the
  // values.
  const std::size_t A_mask = o.echo.find("active)", o.echo.find("active)", A_item) + 1);
  // Six characters for the row label and 3 * 12 = 36 for the three columns of A.
  const std::string row1 = o.echo.substr(o.echo.find("Row  1", A_mask), 6 + 36);
  EXPECT_EQ(row1, "Row  1         0.0     1.00000     1.00000");
}

TEST(parmfile_start_values, no_intercept_reads_no_intercept) {
  hesk::parmfile pf;
  // The b0 block stays in the file with its value 0.1. Without an intercept it is passed over,
  // with no warning, and its value must not end up in B.
  lines_t l = with(complete(), "MEAN FUNCTION START VALUE DESCRIPTION", 2, "0");
  const outcome o = run(pf, l);
  EXPECT_TRUE(o.ok);
  EXPECT_TRUE(o.warnings.empty());
  EXPECT_EQ(len(pf.get_ufunc().get_b0()), 0);
  EXPECT_FALSE(pf.get_ufunc().get_icept());
  // Read from the line after the b0 title instead: the first B value.
  EXPECT_EQ(pf.get_ufunc().get_B()[1], 0.5);
}

// ------------------------------------------------------------------ history

TEST(parmfile_history, keeps_the_lines_after_the_header) {
  lines_t l = complete();
  const std::size_t t = at(l, "PARMFILE HISTORY");
  // The title is at t, the eleven header lines follow, and the kept line is at t + 12, so the new
  // lines go in right after it. The empty line ends the history and is not stored.
  l.insert(l.begin() + static_cast<std::ptrdiff_t>(t + 13), {"# second", "#third", ""});
  hesk::parmfile pf;
  ASSERT_TRUE(run(pf, l).ok);
  EXPECT_EQ(pf.get_history(), (lines_t{"# kept history line", "# second", "#third"}));
  // A second interpretation appends again.
  ASSERT_TRUE(run(pf, l).ok);
  EXPECT_EQ(pf.get_history().size(), 6u);

  // Fewer than 12 lines after the title: nothing kept.
  hesk::parmfile short_history;
  lines_t s = minimal(1);
  // The title and eleven lines: just the header, so no line is left to keep.
  s.insert(s.end(), {"PARMFILE HISTORY", "#", "#", "#", "#", "#", "#", "#", "#", "#", "#", "#"});
  EXPECT_TRUE(run(short_history, s).ok);
  EXPECT_TRUE(short_history.get_history().empty());
}

TEST(parmfile_history, title_in_a_history_line_takes_the_search) {
  // A comment quoting a title above the real block is that block's title
  // line: the values come from the lines after it.
  lines_t l = minimal(1);
  // A whole data block under a comment as title, with values that pass the record test: n = 77,
  // drop = 6 and column 2 for one series.
  const lines_t copy = {"# earlier DATA DESCRIPTION", "1", "77", "6", "0", "0", "old.dat", "2"};
  l.insert(l.begin(), copy.begin(), copy.end());
  hesk::parmfile pf;
  ASSERT_TRUE(run(pf, l).ok);
  EXPECT_EQ(pf.get_datparms().n, 77);
  EXPECT_EQ(pf.get_datparms().dsn, "old.dat");

  // In the history, the lines after it are history lines: M reads as 0.
  lines_t h = complete();
  // The kept line is the last one of the history, so what is read as M is the optimization title
  // below it. Its first ten columns hold no digits, which gives 0.
  h[at(h, "# kept history line")] = "# DATA DESCRIPTION changed from two series";
  EXPECT_EQ(run(h).error, "Error, resize, cannot fill a null intvec");
}

// ------------------------------------------------------------------ nesting

TEST(parmfile_nesting, rebuild_without_increments_keeps_everything) {
  hesk::parmfile pf;
  // The complete file has all three increment blocks, so each model is rebuilt once. The
  // coefficients must come through unchanged even where Lu grows from 1 to 2.
  ASSERT_TRUE(run(pf, complete()).ok);
  EXPECT_EQ(pf.get_heskden().get_la(), 3);
  EXPECT_EQ(pf.get_afunc().get_a0()[1], 0.25);
  const realmat A = pf.get_afunc().get_A();
  const double expect_A[] = {1.0, 0.5, -0.2, 0.1};
  for (int k = 1; k <= 4; ++k)
    EXPECT_EQ(A[k], expect_A[k - 1]);
  EXPECT_EQ(pf.get_ufunc().get_B()[1], 0.5);
  EXPECT_EQ(pf.get_rfunc().get_P()[1], 0.3);
}

TEST(parmfile_nesting, polynomial_increments) {
  // The order is Kz, Iz, eps0, Lp, maxKz, maxIz, Kx, Ix. Kz and maxKz grow by one each, so the
  // polynomial gets a new degree and an old one starts to depend on x.
  const lines_t incr = {"1", "0", "0.0", "0", "1", "0", "0", "0"};
  hesk::parmfile pf;
  const outcome o = run(pf, increments(complete(), "POLYNOMIAL DESCRIPTION", incr));
  ASSERT_TRUE(o.ok);
  EXPECT_TRUE(o.warnings.empty());
  // Kz 3: alpha 0..3; maxKz 2: rows 0, 1, 2 depend on x, row 3 is in a0.
  const libhesk::afunc& a = pf.get_afunc();
  const libhesk::afunc& m = pf.get_afunc_mask();
  EXPECT_EQ(pf.get_heskden().get_Kz(), 3);
  EXPECT_EQ(pf.get_heskden().get_la(), 4);
  ASSERT_EQ(a.get_nrowA(), 3);
  ASSERT_EQ(a.get_ncolA(), 2);
  ASSERT_EQ(a.get_nrowa0(), 1);
  EXPECT_EQ(a.get_A()(1, 1), 1.0);
  EXPECT_EQ(a.get_A()(2, 1), 0.5);
  EXPECT_EQ(a.get_A()(1, 2), -0.2);
  EXPECT_EQ(a.get_A()(2, 2), 0.1);
  // Row 3 (z^2) moved from a0 into A with its constant; z^3 is new.
  EXPECT_EQ(a.get_A()(3, 1), 0.25);
  EXPECT_EQ(a.get_A()(3, 2), 0.0);
  EXPECT_EQ(a.get_a0()[1], 0.0);
  EXPECT_EQ(m.get_A()(1, 1), -1.0);
  EXPECT_EQ(m.get_A()(2, 2), 0.0);
  // The new coefficient is free, although the a0 of the start model was fixed: the mask goes with
  // the term and not with its place in a0.
  EXPECT_EQ(m.get_a0()[1], 0.0);
}

TEST(parmfile_nesting, lag_of_the_polynomial_is_at_least_one) {
  const std::string reset = "Warning, parmfile, lagP reset to 1";
  hesk::parmfile pf;
  outcome o = run(pf, with(complete(), "POLYNOMIAL START VALUE DESCRIPTION", 4, "0"));
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.warnings, std::vector<std::string>{reset});
  EXPECT_EQ(pf.get_afunc().get_lag(), 1);

  lines_t l = with(minimal(1), "POLYNOMIAL START VALUE DESCRIPTION", 4, "2");
  // 2 - 3 = -1, so the lag after the increment is raised to 1 as well, not only the one in the
  // start block.
  l = increments(l, "POLYNOMIAL DESCRIPTION", {"0", "0", "0", "-3", "0", "0", "0", "0"});
  hesk::parmfile pf2;
  o = run(pf2, l);
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(pf2.get_afunc().get_lag(), 1);
  ASSERT_FALSE(o.warnings.empty());
  // Only the first warning is compared, which leaves room for others when the rebuilt model is
  // smaller than the start model.
  EXPECT_EQ(o.warnings.front(), reset);
}

TEST(parmfile_nesting, intercept_increments) {
  struct icase {
    const char* icept;
    const char* incr;
    bool expect;
  };
  // The start value and the increment are added, and a nonzero sum means an intercept: 1 - 1 = 0
  // gives none, while 0 - 1 = -1 gives one.
  for (const icase& c : std::vector<icase>{{"1", "-1", false},
                                           {"0", "1", true},
                                           {"1", "1", true},
                                           {"1", "0", true},
                                           {"0", "0", false},
                                           {"0", "-1", true}}) {
    SCOPED_TRACE(std::string(c.icept) + " " + c.incr);
    lines_t l = with(complete(), "MEAN FUNCTION START VALUE DESCRIPTION", 2, c.icept);
    l = increments(l, "MEAN FUNCTION DESCRIPTION", {"0", c.incr});
    hesk::parmfile pf;
    ASSERT_TRUE(run(pf, l).ok);
    EXPECT_EQ(pf.get_ufunc().get_icept(), c.expect);
    EXPECT_EQ(len(pf.get_ufunc().get_b0()), c.expect ? 1 : 0);
    // The file still lists 0.1 for b0, but the start model had no intercept to receive it, so the
    // one added by the increment starts at 0.
    if (c.expect && c.icept[0] == '0') {
      EXPECT_EQ(pf.get_ufunc().get_b0()[1], 0.0); // new: 0 and free
    }
    if (c.expect) {
      EXPECT_EQ(pf.get_ufunc_mask().get_b0()[1], 0.0);
    }
  }
}

TEST(parmfile_nesting, mean_lag_increment) {
  hesk::parmfile pf;
  // Replaces the file's own increment of 1, so Lu is 1 + 2 = 3. The old lag stays first and the
  // two new ones follow with zeros.
  ASSERT_TRUE(run(pf, increments(complete(), "MEAN FUNCTION DESCRIPTION", {"2", "0"})).ok);
  const realmat& B = pf.get_ufunc().get_B();
  ASSERT_EQ(cols(B), 3);
  EXPECT_EQ(B[1], 0.5);
  EXPECT_EQ(B[2], 0.0);
  EXPECT_EQ(B[3], 0.0);
}

TEST(parmfile_nesting, scale_type_change_carries_coefficients) {
  lines_t l = minimal(2);
  // For two series: three values for R0, then the scalar P = 0.3, held fixed, and the scalar Q =
  // 0.9.
  l = plus(l, "VARIANCE FUNCTION START VALUES FOR Rparms",
           {"1 1", "0.1 1", "2 1", "0.3 0", "0.9 1"});
  // No lag is added, only the type of P goes from s to d.
  l = increments(l, "VARIANCE FUNCTION DESCRIPTION", {"0", "s", "0", "d", "0", "s", "0", "s"});
  hesk::parmfile pf;
  const outcome o = run(pf, l);
  ASSERT_TRUE(o.ok);
  EXPECT_TRUE(o.warnings.empty());
  const libhesk::rfunc& r = pf.get_rfunc();
  const libhesk::rfunc& m = pf.get_rfunc_mask();
  EXPECT_EQ(r.get_Ptype(), 'd');
  ASSERT_EQ(rows(r.get_P()), 2);
  EXPECT_EQ(r.get_P()(1, 1), 0.3);
  // Both diagonal elements take over the scalar and its fixed mask, so the wider model starts out
  // equal to the old one.
  EXPECT_EQ(r.get_P()(2, 1), 0.3);
  EXPECT_EQ(m.get_P()(1, 1), -1.0);
  EXPECT_EQ(m.get_P()(2, 1), -1.0);
  EXPECT_EQ(r.get_Q()(1, 1), 0.9);
  EXPECT_EQ(r.get_R0()[2], 0.1);
  // R0 has three elements, the diagonal P two and the scalar Q one.
  EXPECT_EQ(r.get_lRparms(), 3 + 2 + 1);

  // Back from diagonal to scalar cannot hold the values: the constructor
  // says so and the reading goes on.
  lines_t back = increments(minimal(2), "VARIANCE FUNCTION DESCRIPTION",
                            {"0", "s", "0", "s", "0", "s", "0", "s"});
  back = with(back, "VARIANCE FUNCTION START VALUE DESCRIPTION", 4, "d");
  const outcome b = run(back);
  EXPECT_TRUE(b.ok);
  EXPECT_EQ(b.warnings, (std::vector<std::string>{"Warning, rfunc, rfunc, models not nested",
                                                  "Warning, rfunc, rfunc, models not nested"}));
}

TEST(parmfile_nesting, eps0_must_end_nonnegative) {
  const std::string err = "Error, parmfile, eps0 must be zero or positive";
  // The increment for eps0 is zero here, so the sum is the negative start value. In the third case
  // below, 0.001 - 1.0 is negative too.
  EXPECT_EQ(run(with(complete(), "POLYNOMIAL START VALUE DESCRIPTION", 3, "-1e-3")).error, err);
  EXPECT_EQ(run(with(complete(), "POLYNOMIAL START VALUE DESCRIPTION", 3, "nan")).error, err);
  EXPECT_EQ(run(increments(complete(), "POLYNOMIAL DESCRIPTION",
                           {"0", "0", "-1.0", "0", "0", "0", "0", "0"}))
                .error,
            err);
  EXPECT_EQ(run(increments(complete(), "POLYNOMIAL DESCRIPTION",
                           {"0", "0", "inf", "0", "0", "0", "0", "0"}))
                .error,
            err);
  // Negative before its increment, zero after it.
  lines_t l = with(complete(), "POLYNOMIAL START VALUE DESCRIPTION", 3, "-0.5");
  l = increments(l, "POLYNOMIAL DESCRIPTION", {"0", "0", "0.5", "0", "0", "0", "0", "0"});
  hesk::parmfile pf;
  ASSERT_TRUE(run(pf, l).ok);
  EXPECT_EQ(pf.get_heskden().get_e0(), 0.0);
}

// -------------------------------------------------- sizes and corrupt files

struct refusal_case {
  const char* name;
  lines_t lines;
  const char* block; // title in the warning
};

TEST(parmfile_sizes, oversize_counts_are_refused_before_allocation) {
  const lines_t no_incr8 = {"0", "0", "0", "0", "0", "0", "0", "0"};
  // k counts from 0 here, unlike the value line numbers of with(): 0 is Kz and 6 is Kx.
  auto poly_incr = [&](std::size_t k, const char* v) {
    lines_t i = no_incr8;
    i[k] = v;
    return increments(minimal(2), "POLYNOMIAL DESCRIPTION", i);
  };
  auto var_incr = [](const char* lr, const char* pt) {
    return increments(minimal(2), "VARIANCE FUNCTION DESCRIPTION",
                      {"0", "s", lr, pt, "0", "s", "0", "s"});
  };
  // Most numbers are chosen so that one particular size breaks. 46341 squared is 2147488281, just
  // above the int limit, while 46341 * 50 still fits, so the data block passes and the variance
  // matrix is refused. Degrees up to 100000 in two series make about 5e9 pairs. For the diagonal
  // P, two rows times 1073741825 lags exceed int, though the lag count itself fits.
  const std::vector<refusal_case> cases = {
      {"M n", with(minimal(1), "DATA DESCRIPTION", 1, "999999999"), "DATA DESCRIPTION"},
      {"n", with(minimal(1), "DATA DESCRIPTION", 2, "9999999999"), "DATA DESCRIPTION"},
      {"M beyond int", with(minimal(1), "DATA DESCRIPTION", 1, "2147483648"), "DATA DESCRIPTION"},
      {"M x M variance",
       with(with(minimal(1), "DATA DESCRIPTION", 1, "46341"), "DATA DESCRIPTION", 7,
            many_fields(46341)),
       "TRANSFORM DESCRIPTION"},
      {"squash", with(minimal(1), "TRANSFORM DESCRIPTION", 3, "9999999999"),
       "TRANSFORM DESCRIPTION"},
      {"Kz", with(minimal(1), "POLYNOMIAL START VALUE DESCRIPTION", 1, "2147483000"),
       "POLYNOMIAL START VALUE DESCRIPTION"},
      // Within int, but a list of 1e8 multi-indices.
      {"Kz one series", with(minimal(1), "POLYNOMIAL START VALUE DESCRIPTION", 1, "100000000"),
       "POLYNOMIAL START VALUE DESCRIPTION"},
      {"Kz beyond int", with(minimal(1), "POLYNOMIAL START VALUE DESCRIPTION", 1, "9999999999"),
       "POLYNOMIAL START VALUE DESCRIPTION"},
      {"Kx", with(minimal(1), "POLYNOMIAL START VALUE DESCRIPTION", 7, "2000000000"),
       "POLYNOMIAL START VALUE DESCRIPTION"},
      {"Kz Iz",
       with(with(minimal(2), "POLYNOMIAL START VALUE DESCRIPTION", 1, "100000"),
            "POLYNOMIAL START VALUE DESCRIPTION", 2, "100000"),
       "POLYNOMIAL START VALUE DESCRIPTION"},
      {"Lp", with(minimal(2), "POLYNOMIAL START VALUE DESCRIPTION", 4, "1500000000"),
       "POLYNOMIAL START VALUE DESCRIPTION"},
      {"Kz increment", poly_incr(0, "2147483647"), "POLYNOMIAL DESCRIPTION"},
      {"Kx increment", poly_incr(6, "100000000"), "POLYNOMIAL DESCRIPTION"},
      {"Lu", with(minimal(2), "MEAN FUNCTION START VALUE DESCRIPTION", 1, "1000000000"),
       "MEAN FUNCTION START VALUE DESCRIPTION"},
      {"icept", with(minimal(2), "MEAN FUNCTION START VALUE DESCRIPTION", 2, "4294967296"),
       "MEAN FUNCTION START VALUE DESCRIPTION"},
      {"Lu increment", increments(minimal(2), "MEAN FUNCTION DESCRIPTION", {"2147483647", "0"}),
       "MEAN FUNCTION DESCRIPTION"},
      {"Lr scalar", with(minimal(1), "VARIANCE FUNCTION START VALUE DESCRIPTION", 3, "1000000000"),
       "VARIANCE FUNCTION START VALUE DESCRIPTION"},
      {"Lg full",
       with(with(minimal(2), "VARIANCE FUNCTION START VALUE DESCRIPTION", 1, "600000000"),
            "VARIANCE FUNCTION START VALUE DESCRIPTION", 2, "f"),
       "VARIANCE FUNCTION START VALUE DESCRIPTION"},
      {"Lw beyond int",
       with(minimal(1), "VARIANCE FUNCTION START VALUE DESCRIPTION", 7, "9999999999"),
       "VARIANCE FUNCTION START VALUE DESCRIPTION"},
      {"Lr increment", var_incr("2147483647", "s"), "VARIANCE FUNCTION DESCRIPTION"},
      {"Lr diagonal", var_incr("1073741824", "d"), "VARIANCE FUNCTION DESCRIPTION"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.name);
    hesk::parmfile pf;
    const outcome o = run(pf, c.lines);
    EXPECT_FALSE(o.ok);
    // A refusal must come as a warning and a false result, with no library error. An attempted
    // allocation that ended in std::bad_alloc would not be caught by run() and would fail the
    // test.
    EXPECT_TRUE(o.error.empty()) << o.error;
    ASSERT_FALSE(o.warnings.empty());
    // Only the last warning has to name the block, since a reading may issue others before it gets
    // there.
    EXPECT_EQ(o.warnings.back(), too_few + c.block);
    EXPECT_FALSE(pf.get_parms_ok());
  }
}

TEST(parmfile_sizes, failed_part_leaves_later_members_empty) {
  hesk::parmfile pf;
  const outcome o =
      run(pf, with(complete(), "VARIANCE FUNCTION START VALUE DESCRIPTION", 3, "9999999999"));
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(pf.get_ufunc().get_B()[1], 0.5);  // the location part was stored
  EXPECT_EQ(pf.get_rfunc().get_lRparms(), 0); // the scale part was not
}

// Required titles in the order of the complete file.
const char* const required[] = {"OPTIMIZATION DESCRIPTION",
                                "DATA DESCRIPTION",
                                "TRANSFORM DESCRIPTION",
                                "POLYNOMIAL START VALUE DESCRIPTION",
                                "MEAN FUNCTION START VALUE DESCRIPTION",
                                "VARIANCE FUNCTION START VALUE DESCRIPTION"};

// Relies on the markers that the titles of complete_text carry. The titles of minimal() have none,
// so this does not work on that file.
bool is_title(const std::string& line) {
  return line.find("(required)") != std::string::npos ||
         line.find("(optional)") != std::string::npos;
}

TEST(parmfile_corrupt, cut_at_every_block_boundary) {
  // useold is set to 0 so that cutting off the transform start values brings no warning, because
  // the test expects an empty list at every cut.
  const lines_t full =
      with(with(complete(), "OPTIMIZATION DESCRIPTION", 6, "0"), "TRANSFORM DESCRIPTION", 1, "0");
  for (std::size_t cut = 0; cut <= full.size(); ++cut) {
    // The position after the last line is let through as well, which is the uncut file. The size
    // is tested first, so that position is not used as an index.
    if (cut < full.size() && !is_title(full[cut]))
      continue;
    SCOPED_TRACE(cut);
    const lines_t part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    bool all_required = true;
    for (const char* t : required)
      all_required = all_required && holds(part, t);
    const outcome o = run(part);
    // A missing required block gives false with neither an error nor a warning, while missing
    // optional blocks do not matter.
    EXPECT_EQ(o.ok, all_required);
    EXPECT_TRUE(o.error.empty());
    EXPECT_TRUE(o.warnings.empty());
  }
}

TEST(parmfile_corrupt, cut_inside_every_block) {
  const lines_t full = with(complete(), "OPTIMIZATION DESCRIPTION", 6, "0");
  for (std::size_t t = 0; t < full.size(); ++t) {
    // The history is left out because a title with too few lines after it is accepted there and
    // simply keeps nothing.
    if (!is_title(full[t]) || full[t].find("HISTORY") != std::string::npos)
      continue;
    // Drops " (required)" or " (optional)", since the error message names the bare title.
    const std::string title = full[t].substr(0, full[t].find(" ("));
    const lines_t part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(t + 1));
    SCOPED_TRACE(title);
    const outcome o = run(part);
    // The title is found with no value line after it.
    bool required_before = true;
    for (const char* r : required)
      required_before = required_before && (holds(part, r) || title == r);
    // Two ends are allowed: the reader stops earlier because a required block is absent, or it
    // reaches the cut block and names it in an error. With all required titles present, only the
    // error is accepted.
    if (o.error.empty()) {
      // Only a required block missing before the cut block is reached.
      EXPECT_FALSE(o.ok);
      EXPECT_FALSE(required_before);
    } else {
      EXPECT_EQ(o.error, "Error, parmfile, " + title);
    }
  }
  // The optimization block with 11 lines.
  const lines_t eleven(full.begin(),
                       full.begin() + static_cast<std::ptrdiff_t>(at(full, "OPTIMIZATION") + 12));
  EXPECT_EQ(run(eleven).error, "Error, parmfile, OPTIMIZATION DESCRIPTION");
}

TEST(parmfile_corrupt, binary_bytes_never_crash) {
  // The fixed seed gives the same raw numbers on every run. The byte distribution may still differ
  // between standard libraries, so no particular result is expected of a single trial.
  std::mt19937 gen(20261227);
  std::uniform_int_distribution<int> byte(0, 255);
  const lines_t full = complete();
  int completed = 0;
  for (int trial = 0; trial < 400; ++trial) {
    lines_t l = full;
    // One to four edits, applied one after another to the same copy, so a later edit can hit a
    // line that an earlier one changed.
    const int edits = 1 + trial % 4;
    for (int e = 0; e < edits; ++e) {
      const std::size_t at_line = static_cast<std::size_t>(gen() % l.size());
      std::string junk;
      // 0 to 23 bytes of any value, NUL and newline included. With none, the line is emptied, left
      // as it was or joined by a new empty line.
      const int n = static_cast<int>(gen() % 24);
      for (int k = 0; k < n; ++k)
        junk += static_cast<char>(byte(gen));
      switch (gen() % 3) {
      case 0: // replace the line
        l[at_line] = junk;
        break;
      case 1: // overwrite its front
        // Junk shorter than the line leaves its length unchanged, so the later columns keep their
        // places. Longer junk replaces the whole line.
        l[at_line].replace(0, std::min(l[at_line].size(), junk.size()), junk);
        break;
      default: // insert a line
        // Moves the following lines down by one, so values inside the block are read as the wrong
        // fields.
        l.insert(l.begin() + static_cast<std::ptrdiff_t>(at_line), junk);
      }
    }
    hesk::parmfile pf;
    // A normal return and a library error both count as a defined end, whereas another exception
    // would leave run() and fail the test.
    const outcome o = run(pf, l);
    // The returned result and the state of the parser must agree, also when the reading ended in
    // an error.
    EXPECT_EQ(o.ok, pf.get_parms_ok());
    completed += o.ok ? 1 : 0;
  }
  // The count is there for information only and is not tested.
  SUCCEED() << completed << " corrupted files still read";
}

} // namespace
