// Squash transforms of a residual and a smooth replacement of max(z, 0), as
// the scale function (rfunc) applies them; the transformation of libhesksrc
// takes its logistic squash from here too.
// Three squash families of a value x with scale c, each with members giving
// g, g and g', or g, g' and g'': logistic gst (g = 2c tanh(x/(2c)), bounded
// by 2c), atan-tailed average ave (x on [-c, c], half slope far out) and the
// identity x. smomax replaces max(z, 0) by cubic pieces that join with two
// continuous derivatives at 0, a/3, 2a/3 and a; above a it is the identity.
#ifndef LIBHESK_SQUASH_H
#define LIBHESK_SQUASH_H

namespace libhesk {

// Logistic squash 4cL - 2c with L = exp(x/c)/(exp(x/c) + 1); c > 0.
double gst0(double x, double c);
double gst1(double x, double& d1, double c);
double gst2(double x, double& d1, double& d2, double c);

// Average of x and a copy of x that leaves [-c, c] with atan tails.
double ave0(double x, double c);
double ave1(double x, double& d1, double c);
double ave2(double x, double& d1, double& d2, double c);

// Identity; c is ignored.
double x0(double x, double c);
double x1(double x, double& d1, double c);
double x2(double x, double& d1, double& d2, double c);

} // namespace libhesk

// Twice continuously differentiable max(x, 0): 0 below 0, x at and above
// the threshold a, cubic pieces in between.
class smomax {
public:
  double thresh;
  double knot2;
  double knot1;
  double knot0;
  double c1;
  double c2;
  double c3;

  explicit smomax(double a);
  double max0(double x) const; // smooth max(x, 0)
  double max1(double x) const; // its derivative
};

#endif // LIBHESK_SQUASH_H
