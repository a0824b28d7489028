// A program that reaches the auxiliary log-likelihood and its parameter
// records; linked from heskcode3.o, libhesk.a and libcpp.a alone.
#include "heskll.h"

int main() {
  hesk::heskll ll;
  hesk::heskll copy(ll);
  return copy.get_dpm().n;
}
