// Echo of a HESK parameter file to the report stream: a copy of the input,
// then each block as the records and model objects hold it after the step
// that read it. Masks are shown in the file's coding, stored mask + 1
// (1 free, 0 fixed). Truth values are written as words.
#include <ostream>

#include "fmt.h"
#include "parmfile.h"
#include "starbox.h"

namespace hesk {

namespace {

// Prints the report one section at a time from the objects passed as arguments, so a section shows
// their state at the moment of the call. The copy of the input has to come first, because it ends
// with the box under which the interpreted blocks follow. The start and rebuilt sections of a
// model part share one field printer, so the effect of the increments can be compared line by
// line. Each section ends with a flush, which keeps it in the report if a later step ends the run.
void header(std::ostream& os, const char* title) { os << '\n' << title << '\n'; }

// A mask in file coding; an empty mask stays empty. With first_fixed the
// leading element is shown fixed.
realmat file_coded(const realmat& mask, bool first_fixed) {
  // Works on a copy, since the stored twin must keep its -1 and 0 coding for later use and for the
  // writer.
  realmat m(mask);
  // The length test also protects the access to m[1], which an empty block does not have. With
  // first_fixed, stored masks 0, 0, -1 become 1, 1, 0 and are shown as 0, 1, 0.
  if (len(m) > 0) {
    ++m;
    if (first_fixed)
      m[1] = 0.0;
  }
  return m;
}

// Each line begins with its own newline and the last is left open, so the caller decides what
// follows the note.
void mask_notes(std::ostream& os) {
  os << "\n(Mask, coded 0 for fixed, 1 for active)";
  os << "\n(But, in the code sometimes coded -1 for fixed, 0 for active)";
}

// Multi-indices, one per line, labelled Row i and then word.
void index_rows(std::ostream& os, const std::vector<intvec>& list, const char* word) {
  // The list counts from zero and an intvec from one, so list[0] is printed as Row 1 and its
  // elements run from r[1] to r[len(r)]. An empty list prints no rows.
  for (std::size_t i = 0; i < list.size(); ++i) {
    os << "\t\t   Row " << libcpp::fmt('d', 3, static_cast<int>(i + 1)) << word;
    const intvec& r = list[i];
    for (int j = 1; j <= len(r); ++j)
      os << r[j];
    os << '\n';
  }
}

// The fields come from two objects: the z orders, eps0, la, lR and alpha from d, the lags, the x
// orders, the row lists and beta from a. The pair must belong to the same model, because odx and
// idx point into the alpha of d.
void poly_fields(std::ostream& os, const libhesk::heskden& d, const libhesk::afunc& a,
                 const char* beta_word) {
  os << "\t Kz = " << d.get_Kz() << '\n';
  os << "\t Iz = " << d.get_Iz() << '\n';
  os << "\t e0 = " << d.get_e0() << " = eps0\n";
  os << "\t lag = " << a.get_lag() << " = lagP\n";
  os << "\t maxKz = " << a.get_maxKz() << '\n';
  os << "\t maxIz = " << a.get_maxIz() << '\n';
  os << "\t Kx = " << a.get_Kx() << '\n';
  os << "\t Ix = " << a.get_Ix() << '\n';
  os << '\n';
  os << "\t ly = " << d.get_ly() << " = M\n";
  os << "\t lx = " << a.get_lx() << " = M\n";
  os << "\t la = " << d.get_la() << '\n';
  os << "\t lR = " << d.get_lR() << '\n';
  os << "\t nrowa0 = " << a.get_nrowa0() << '\n';
  os << "\t nrowA = " << a.get_nrowA() << '\n';
  os << "\t ncolA = " << a.get_ncolA() << '\n';
  os << '\n';
  os << "\t alpha:\n";
  index_rows(os, d.get_alpha(), "   Lambda ");
  os << "\t Note: If you make modifications, be aware that alpha is\n";
  os << "\t       indexed from zero in the code.\n\n";
  os << "\t odx:" << a.get_odx();
  os << "\t Note: odx indicates rows of alpha that a0 determines.\n";
  os << "\t idx:" << a.get_idx();
  os << "\t Note: idx indicates rows of alpha that A determines.\n";
  os << "\t beta:\n";
  index_rows(os, a.get_beta(), beta_word);
  os << '\n';
  os << "\t Note: If you make modifications, be aware that beta is\n";
  os << "\t       indexed from zero in the code.\n\n";
}

// The intercept and regression flags are printed as words when the stream has boolalpha set, which
// both callers do beforehand.
void mean_fields(std::ostream& os, const libhesk::ufunc& u) {
  os << "\t lag = " << u.get_lag() << " = Lu\n";
  os << "\t intercept = " << u.get_icept() << "\n\n";
  os << "\t regression = " << u.get_has_x() << '\n';
  os << "\t ly = " << u.get_ly() << " = M\n";
  os << "\t lx = " << u.get_lx() << " = M\n";
}

// The letters cross over against the file: p is Lr and q is Lg, while the file lists Lg first. A
// file with Lg = 1 and Lr = 2 is echoed as p = 2, then q = 1.
void var_fields(std::ostream& os, const libhesk::rfunc& r) {
  os << "\t p = " << r.get_p() << " = Lr\n";
  os << "\t Ptype = " << r.get_Ptype() << '\n';
  os << "\t q = " << r.get_q() << " = Lg\n";
  os << "\t Qtype = " << r.get_Qtype() << '\n';
  os << "\t v = " << r.get_v() << " = Lv\n";
  os << "\t Vtype = " << r.get_Vtype() << '\n';
  os << "\t w = " << r.get_w() << " = Lw\n";
  os << "\t Wtype = " << r.get_Wtype() << '\n';
  os << '\n';
  os << "\t ly = " << r.get_ly() << " = M\n";
  os << "\t lx = " << r.get_lx() << " = M\n";
  os << "\t lR = " << r.get_lR() << '\n';
  os << "\t rowsP = " << r.get_rowsP() << '\n';
  os << "\t colsP = " << r.get_colsP() << '\n';
  os << "\t rowsQ = " << r.get_rowsQ() << '\n';
  os << "\t colsQ = " << r.get_colsQ() << '\n';
  os << "\t rowsV = " << r.get_rowsV() << '\n';
  os << "\t colsV = " << r.get_colsV() << '\n';
  os << "\t rowsW = " << r.get_rowsW() << '\n';
  os << "\t colsW = " << r.get_colsW() << '\n';
  os << "\t lRparms = " << r.get_lRparms() << '\n';
}

// The printing order R0, P, Q, V, W is the stacking order that the heading announces, so a
// position in Rparms can be traced to its matrix by counting through them. Reordering these lines
// would make the heading false.
void var_matrices(std::ostream& os, const libhesk::rfunc& r) {
  os << "(Rparms is the vec of the following matrices)\n\n";
  os << "\t R0:" << r.get_R0() << '\n';
  os << "\t P:" << r.get_P() << '\n';
  os << "\t Q:" << r.get_Q() << '\n';
  os << "\t V:" << r.get_V() << '\n';
  os << "\t W:" << r.get_W() << '\n';
}

// "Revised starting values for" name, the rebuilt values and their mask.
void revised(std::ostream& os, const char* name, const realmat& values, const realmat& mask,
             bool first_fixed) {
  os << '\n' << "Revised starting values for " << name << '\n';
  os << "(Values are from reconstructed object)" << values;
  mask_notes(os);
  os << file_coded(mask, first_fixed) << '\n';
}

} // namespace

void parmfile::echo_input(std::ostream& os, const std::vector<std::string>& lines) {
  // The flag stays set on the caller's stream after the return, so later truth values written
  // there also appear as words.
  os << std::boolalpha;
  os << libcpp::starbox("/Input parmfile//", '/') << '\n';
  for (const std::string& line : lines)
    os << line << '\n';
  os << libcpp::starbox("/Parmfile interpretation//", '/') << '\n';
  os << "     In the code, some notational conventions differ from "
     << "the documentation.\n     These differences are noted in the "
     << "output; e.g., M = ly or Lg = q.\n";
  os.flush();
}

void parmfile::echo_optparms(std::ostream& os, const optparms& op) {
  os << std::boolalpha;
  header(os, "OPTIMIZATION DESCRIPTION");
  os << "\t pname = " << op.pname << '\n';
  // The version gets one decimal, as in the written file, whereas toler and sfac below follow the
  // stream's own precision. With the default of six significant digits, 0.00012345678 appears as
  // 0.000123457.
  os << "\t heskver = " << libcpp::fmt('f', 3, 1, op.heskver) << '\n';
  os << "\t itmax0 = " << op.itmax0 << '\n';
  os << "\t itmax1 = " << op.itmax1 << '\n';
  os << "\t toler = " << op.toler << '\n';
  os << "\t print = " << op.print << '\n';
  os << "\t task = " << op.task << '\n';
  os << "\t extra = " << op.extra << '\n';
  os << "\t sfac = " << op.sfac << '\n';
  os << "\t iseed = " << op.iseed << '\n';
  os << "\t ngrid = " << op.ngrid << '\n';
  os << "\t kilse = " << op.kilse << '\n';
  os.flush();
}

void parmfile::echo_datparms(std::ostream& os, const datparms& dp) {
  os << std::boolalpha;
  header(os, "DATA DESCRIPTION");
  os << "\t M = " << dp.M << '\n';
  os << "\t n = " << dp.n << '\n';
  os << "\t drop = " << dp.drop << '\n';
  os << "\t cond = " << dp.cond << '\n';
  os << "\t reread = " << dp.reread << '\n';
  os << "\t dsn = " << dp.dsn << '\n';
  os << "\t fields: ";
  // Runs over the length of the list rather than M, so it shows the fields actually held even if
  // the two differ.
  for (int i = 1; i <= len(dp.fields); ++i)
    os << ' ' << dp.fields[i];
  os << '\n';
  os.flush();
}

void parmfile::echo_tranparms(std::ostream& os, const tranparms& tp) {
  os << std::boolalpha;
  header(os, "TRANSFORM DESCRIPTION");
  os << "\t useold = " << tp.useold << '\n';
  os << "\t diag = " << tp.diag << '\n';
  // squash is a choice, not a truth value, and stays a number: 1 for the spline transform, 2 for
  // the logistic.
  os << "\t squash = " << tp.squash << '\n';
  os << "\t inflec = " << tp.inflec << '\n';
  os.flush();
}

// Serves the transform's mean and variance alike, the caller supplying the title. There is no mask
// argument because these start values carry none in the file.
void parmfile::echo_tran_start(std::ostream& os, const char* title, const realmat& m) {
  header(os, title);
  os << "(Values are from constructed object)" << m << '\n';
  os.flush();
}

void parmfile::echo_poly_start(std::ostream& os, const libhesk::heskden& d,
                               const libhesk::afunc& a) {
  os << std::boolalpha;
  header(os, "POLYNOMIAL START VALUE DESCRIPTION");
  os << "(Values are from constructed object)\n";
  poly_fields(os, d, a, "   lambda ");
  os.flush();
}

// Shared by blocks of start values with a mask. first_fixed is meant for A, whose first element
// the writer also gives mask 0 whatever the twin holds.
void parmfile::echo_start_values(std::ostream& os, const char* title, const realmat& values,
                                 const realmat& mask, bool first_fixed) {
  header(os, title);
  os << "(Values are from constructed object)" << values;
  mask_notes(os);
  os << file_coded(mask, first_fixed) << '\n';
  os.flush();
}

void parmfile::echo_poly_rebuilt(std::ostream& os, const libhesk::heskden& d,
                                 const libhesk::afunc& a, const libhesk::afunc& a_mask) {
  os << std::boolalpha;
  header(os, "POLYNOMIAL DESCRIPTION");
  os << "(Values are after application of increment or decrement)\n";
  os << "(Values are from reconstructed object)\n";
  poly_fields(os, d, a, "   Lambda ");
  revised(os, "a0", a.get_a0(), a_mask.get_a0(), false);
  // The first element of A is shown fixed even if its stored mask is 0, in agreement with the
  // written file: stored masks 0, -1, 0 appear as 0, 0, 1.
  revised(os, "A", a.get_A(), a_mask.get_A(), true);
  os.flush();
}

void parmfile::echo_mean_start(std::ostream& os, const libhesk::ufunc& u) {
  os << std::boolalpha;
  header(os, "MEAN FUNCTION START VALUE DESCRIPTION");
  os << "(Values are from constructed object)\n";
  mean_fields(os, u);
  os.flush();
}

void parmfile::echo_mean_rebuilt(std::ostream& os, const libhesk::ufunc& u,
                                 const libhesk::ufunc& u_mask) {
  os << std::boolalpha;
  header(os, "MEAN FUNCTION DESCRIPTION");
  os << "(Values are after application of increment or decrement)\n";
  os << "(Values are from constructed object)\n";
  mean_fields(os, u);
  // Neither block is tested for length: an empty b0 or B still gets its heading and mask note
  // here, while the writer leaves such a block out.
  revised(os, "b0", u.get_b0(), u_mask.get_b0(), false);
  revised(os, "B", u.get_B(), u_mask.get_B(), false);
  os.flush();
}

// Sets no boolalpha, as the scale fields are numbers and type characters. A truth value added to
// var_fields would need it set here and in echo_var_rebuilt.
void parmfile::echo_var_start(std::ostream& os, const libhesk::rfunc& r) {
  header(os, "VARIANCE FUNCTION START VALUE DESCRIPTION");
  os << "(Values are from constructed object)\n";
  var_fields(os, r);
  os.flush();
}

void parmfile::echo_rparms(std::ostream& os, const libhesk::rfunc& r,
                           const libhesk::rfunc& r_mask) {
  header(os, "VARIANCE FUNCTION START VALUES FOR Rparms");
  os << "(Values are from constructed object)\n\n";
  os << "\t Rparms:" << r.get_Rparms();
  mask_notes(os);
  os << "\n\n";
  // The mask is shown as one vector only, and the matrices that follow hold values. To find the
  // mask of a matrix element, count its position through the stacked matrices.
  os << "\t Rparms mask:" << file_coded(r_mask.get_Rparms(), false);
  os << "\n\n";
  var_matrices(os, r);
  os.flush();
}

void parmfile::echo_var_rebuilt(std::ostream& os, const libhesk::rfunc& r,
                                const libhesk::rfunc& r_mask) {
  header(os, "VARIANCE FUNCTION DESCRIPTION");
  os << "(Values are after application of increment or decrement)\n";
  os << "(Values are from reconstructed object)\n";
  var_fields(os, r);
  // No element of Rparms is forced to fixed, so the mask shown is the stored one plus 1
  // throughout.
  revised(os, "Rparms", r.get_Rparms(), r_mask.get_Rparms(), false);
  os << '\n';
  var_matrices(os, r);
  os.flush();
}

} // namespace hesk
