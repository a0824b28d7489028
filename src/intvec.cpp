/*
 * Implements an owning int vector whose positions start at 1, together with its index-string
 * parser, arithmetic, comparisons and printing. Code that builds a new buffer gets it from
 * intvec_kernel::alloc, fills it while a unique_ptr holds it, and then hands it over to a vector.
 * The null vector, length 0 with a null pointer, is a regular value for copying, comparing and
 * binding, but the arithmetic operators report it as an error. The stored length may be smaller
 * than the buffer after a shrink, so loops and copies go by the length.
 */
#include "intvec.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <string>

// Buffer handling that needs the representation.
struct intvec_kernel {
  // A buffer of n ints, or null when n exceeds the range of int or the
  // allocation fails.
  static std::unique_ptr<int[]> alloc(long long n) {
    // The count arrives as long long so that callers can pass a sum of two lengths unclamped and
    // have it refused here, before the narrowing cast. A count of 0 is refused as well, so callers
    // deal with null vectors beforehand.
    if (n < 1 || n > INT_MAX)
      return nullptr;
    // The nothrow form turns a failed allocation into a null result, which lets each caller report
    // it under its own message.
    return std::unique_ptr<int[]>(new (std::nothrow) int[static_cast<size_t>(n)]);
  }
  // Hands the buffer of n elements to v, releasing v's old buffer.
  static void adopt(intvec& v, std::unique_ptr<int[]> buf, int n) {
    // The old elements are gone from here on, so whatever is to be kept from them must already be
    // in buf.
    delete[] v.x_;
    v.x_ = buf.release();
    v.len_ = n;
  }
  // A new vector of n elements from buf.
  static intvec wrap(std::unique_ptr<int[]> buf, int n) {
    intvec v;
    adopt(v, std::move(buf), n);
    return v;
  }
};

namespace {

// Converts the whole of text to an int in -2147483647 ... 2147483646; an
// empty text is 0.
bool whole_int(const std::string& text, long& value) {
  if (text.empty()) {
    value = 0;
    return true;
  }
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  // strtol must have consumed everything: "1-2" stops at the second "-" and a lone "-" converts
  // nothing, so both are refused.
  if (end != text.c_str() + text.size())
    return false;
  // Leaving out both extremes of int also rejects values that strtol clamped to its limits where
  // long has 32 bits. It further lets the range loops of the parser step one past their end
  // without overflow.
  return value >= -2147483647L && value <= 2147483646L;
}

} // namespace

intvec::intvec() : len_(0), x_(nullptr) {}

intvec::intvec(int n) : len_(0), x_(nullptr) {
  if (n <= 0)
    liberr::error("Error, intvec, intvec, length not positive");
  std::unique_ptr<int[]> buf = intvec_kernel::alloc(n);
  if (!buf)
    liberr::error("Error, intvec, intvec, operator new failed");
  x_ = buf.release();
  len_ = n;
}

intvec::intvec(int n, int v) : intvec(n) {
  for (int k = 0; k < len_; ++k)
    x_[k] = v;
}

// Parses in one pass over comma-separated items, appending the integers of each to a growing
// buffer. "1:3,7" appends 1, 2, 3 for the first item and 7 for the second, giving length 4.
intvec::intvec(const char* s) : len_(0), x_(nullptr) {
  if (s == nullptr)
    return; // no string names no positions, like an empty one
  const std::string msg = std::string("Error, intvec, intvec, bad input string: ") + s;

  // Drop whitespace; only digits, ",", ":" and "-" may remain.
  std::string work;
  work.reserve(std::strlen(s) + 2);
  for (const char* p = s; *p; ++p) {
    // The character functions of the C library are undefined for negative char values, hence the
    // cast.
    const unsigned char ch = static_cast<unsigned char>(*p);
    // Whitespace disappears even between digits, so "1 2" is read as the single number 12.
    if (std::isspace(ch))
      continue;
    if (!(std::isdigit(ch) || ch == ',' || ch == ':' || ch == '-'))
      liberr::error(msg);
    work.push_back(*p);
  }
  if (work.empty())
    return;
  // A closing comma lets the loop treat the last item like the others. A string that already ends
  // in one gains an empty item: "3," gives 3, 0.
  work.push_back(',');

  std::unique_ptr<int[]> vec;
  int count = 0;
  size_t start = 0;
  for (size_t comma = work.find(',', start); comma != std::string::npos;
       start = comma + 1, comma = work.find(',', start)) {
    const std::string item = work.substr(start, comma - start);
    const size_t colon = item.find(':');
    long a = 0, b = 0;
    long long added = 1;
    if (colon != std::string::npos) {
      if (!whole_int(item.substr(0, colon), a) || !whole_int(item.substr(colon + 1), b))
        liberr::error(msg);
      // The width is computed in double because b - a can exceed a 32-bit long. Once this test has
      // passed, the integer subtraction below fits and count stays within int.
      const double width = std::fabs(static_cast<double>(b) - static_cast<double>(a));
      if (static_cast<double>(count) + 1.0 + width >= 2147483647.0)
        liberr::error(msg);
      added = (b >= a ? b - a : a - b) + 1;
    } else {
      if (!whole_int(item, a))
        liberr::error(msg);
      b = a;
    }
    // The buffer is reallocated for each item, exactly to the new total, so a long list of single
    // numbers costs time quadratic in its length.
    std::unique_ptr<int[]> grown = intvec_kernel::alloc(count + added);
    if (!grown)
      liberr::error("Error, intvec, intvec, operator new failed.");
    for (int k = 0; k < count; ++k)
      grown[k] = vec[k];
    int* out = grown.get() + count;
    // The direction follows the end points: "5:3" appends 5, 4, 3, and equal end points append one
    // element.
    if (a <= b) {
      for (long v = a; v <= b; ++v)
        *out++ = static_cast<int>(v);
    } else {
      for (long v = a; v >= b; --v)
        *out++ = static_cast<int>(v);
    }
    vec = std::move(grown);
    count += static_cast<int>(added);
  }
  x_ = vec.release();
  len_ = count;
}

// The copy is sized by the length, so copying a shrunken vector does not carry over its spare
// room.
intvec::intvec(const intvec& a) : len_(0), x_(nullptr) {
  if (a.len_ < 1)
    return;
  std::unique_ptr<int[]> buf = intvec_kernel::alloc(a.len_);
  if (!buf)
    liberr::error("Error, intvec, intvec, operator new failed.");
  std::memcpy(buf.get(), a.x_, sizeof(int) * static_cast<size_t>(a.len_));
  x_ = buf.release();
  len_ = a.len_;
}

intvec::~intvec() { delete[] x_; }

// Does the same test as operator[] under a different message; position k lives at x_[k - 1].
int& intvec::check(int k) {
  if (k < 1 || k > len_)
    liberr::error("Error, intvec, check, index out of range.");
  return x_[k - 1];
}

const int& intvec::check(int k) const {
  if (k < 1 || k > len_)
    liberr::error("Error, intvec, check, index out of range.");
  return x_[k - 1];
}

void intvec::resize(int n) {
  if (n == 0) {
    delete[] x_;
    x_ = nullptr;
    len_ = 0;
    return;
  }
  if (n < 0)
    liberr::error("Error, intvec, resize, length not positive");
  // The buffer's capacity is not recorded, so growth allocates afresh even if an earlier shrink
  // left room. Going from 5 to 3 and back to 5 does not bring back any old elements.
  if (n > len_) {
    std::unique_ptr<int[]> buf = intvec_kernel::alloc(n);
    if (!buf)
      liberr::error("Error, intvec, resize, operator new failed");
    intvec_kernel::adopt(*this, std::move(buf), n);
  }
  // Matters for a shrink, where only the length changes; after a growth it already has this value.
  len_ = n;
}

void intvec::resize(int n, int v) {
  resize(n);
  // resize(0, v) has already made the vector null by the time this error is raised.
  if (len_ == 0)
    liberr::error("Error, resize, cannot fill a null intvec");
  for (int k = 0; k < len_; ++k)
    x_[k] = v;
}

intvec& intvec::operator=(const intvec& b) {
  if (this == &b)
    return *this;
  // alloc refuses a count of 0, so a null source is handled apart.
  if (b.len_ <= 0) {
    delete[] x_;
    x_ = nullptr;
    len_ = 0;
    return *this;
  }
  // The new buffer is obtained and filled before adopt frees the old one, so the old elements are
  // still in place when the allocation is tested.
  std::unique_ptr<int[]> buf = intvec_kernel::alloc(b.len_);
  if (!buf)
    liberr::error("Error, intvec, operator =, operator new failed.");
  std::memcpy(buf.get(), b.x_, sizeof(int) * static_cast<size_t>(b.len_));
  intvec_kernel::adopt(*this, std::move(buf), b.len_);
  return *this;
}

intvec& intvec::operator+=(const intvec& b) {
  if (len_ != b.len_)
    liberr::error("Error, intvec, operator +=, vectors not conformable.");
  // Two null vectors pass the length test above, so they need a test of their own.
  if (len_ == 0)
    liberr::error("Error, intvec, operator +=, null matrix.");
  for (int k = 0; k < len_; ++k)
    x_[k] += b.x_[k];
  return *this;
}

intvec& intvec::operator-=(const intvec& b) {
  if (len_ != b.len_)
    liberr::error("Error, intvec, operator -=, vectors not conformable.");
  if (len_ == 0)
    liberr::error("Error, intvec, operator -=, null matrix.");
  for (int k = 0; k < len_; ++k)
    x_[k] -= b.x_[k];
  return *this;
}

intvec& intvec::operator++() {
  if (len_ == 0)
    liberr::error("Error, intvec, operator ++, can't increment a null matrix.");
  for (int k = 0; k < len_; ++k)
    ++x_[k];
  return *this;
}

intvec& intvec::operator--() {
  if (len_ == 0)
    liberr::error("Error, intvec, operator --, can't decrement a null matrix.");
  for (int k = 0; k < len_; ++k)
    --x_[k];
  return *this;
}

intvec intvec::operator++(int) {
  // The copy has to be taken before the step, since it is the value returned.
  intvec copy(*this);
  ++*this;
  return copy;
}

intvec intvec::operator--(int) {
  intvec copy(*this);
  --*this;
  return copy;
}

intvec operator+(const intvec& a, const intvec& b) {
  if (len(a) != len(b))
    liberr::error("Error, intvec, operator +, vectors not conformable.");
  if (len(a) == 0)
    liberr::error("Error, intvec, operator +, null matrix.");
  std::unique_ptr<int[]> buf = intvec_kernel::alloc(len(a));
  if (!buf)
    liberr::error("Error, intvec, operator +, operator new failed.");
  const int* ax = ixptr(a);
  const int* bx = ixptr(b);
  for (int k = 0; k < len(a); ++k)
    buf[k] = ax[k] + bx[k];
  return intvec_kernel::wrap(std::move(buf), len(a));
}

// Returns a deep copy with a buffer of its own, not a reference to a.
intvec operator+(const intvec& a) {
  if (len(a) == 0)
    liberr::error("Error, intvec, operator +, null matrix.");
  std::unique_ptr<int[]> buf = intvec_kernel::alloc(len(a));
  if (!buf)
    liberr::error("Error, intvec, operator +, operator new failed.");
  std::memcpy(buf.get(), ixptr(a), sizeof(int) * static_cast<size_t>(len(a)));
  return intvec_kernel::wrap(std::move(buf), len(a));
}

intvec operator-(const intvec& a, const intvec& b) {
  if (len(a) != len(b))
    liberr::error("Error, intvec, operator -, vectors not conformable.");
  if (len(a) == 0)
    liberr::error("Error, intvec, operator -, null matrix.");
  std::unique_ptr<int[]> buf = intvec_kernel::alloc(len(a));
  if (!buf)
    liberr::error("Error, intvec, operator -, operator new failed.");
  const int* ax = ixptr(a);
  const int* bx = ixptr(b);
  for (int k = 0; k < len(a); ++k)
    buf[k] = ax[k] - bx[k];
  return intvec_kernel::wrap(std::move(buf), len(a));
}

intvec operator-(const intvec& a) {
  if (len(a) == 0)
    liberr::error("Error, intvec, operator -, null matrix.");
  std::unique_ptr<int[]> buf = intvec_kernel::alloc(len(a));
  if (!buf)
    liberr::error("Error, intvec, operator -, operator new failed.");
  const int* ax = ixptr(a);
  for (int k = 0; k < len(a); ++k)
    buf[k] = -ax[k];
  return intvec_kernel::wrap(std::move(buf), len(a));
}

intvec operator*(int s, const intvec& a) {
  if (len(a) == 0)
    liberr::error("Error, intvec, operator *, null matrix.");
  std::unique_ptr<int[]> buf = intvec_kernel::alloc(len(a));
  if (!buf)
    liberr::error("Error, intvec, operator *, operator new failed.");
  const int* ax = ixptr(a);
  for (int k = 0; k < len(a); ++k)
    buf[k] = s * ax[k];
  return intvec_kernel::wrap(std::move(buf), len(a));
}

intvec operator*(const intvec& a, int s) { return s * a; }

namespace {

// True unless breaks(a[k], b[k]) holds at some element, scanned in order;
// the callers test the lengths first.
template <class Breaks> bool no_element_breaks(const intvec& a, const intvec& b, Breaks breaks) {
  const int* ax = ixptr(a);
  const int* bx = ixptr(b);
  for (int k = 0; k < len(a); ++k)
    if (breaks(ax[k], bx[k]))
      return false;
  return true;
}

} // namespace

// Two null vectors are equal, as the scan finds no element to contradict it.
bool operator==(const intvec& a, const intvec& b) {
  if (len(a) != len(b))
    return false;
  return no_element_breaks(a, b, [](int x, int y) { return x != y; });
}

bool operator!=(const intvec& a, const intvec& b) { return !(a == b); }

// A strict test that null vectors fail. It is a partial order: for (1, 5) and (2, 4) neither < nor
// > holds, so a false result does not imply >=. Sorting and map keys need intvec_cmp instead.
bool operator<(const intvec& a, const intvec& b) {
  if (len(a) != len(b) || len(a) == 0)
    return false;
  return no_element_breaks(a, b, [](int x, int y) { return x >= y; });
}

// Unlike <, this holds for two null vectors, in step with their being equal.
bool operator<=(const intvec& a, const intvec& b) {
  if (len(a) != len(b))
    return false;
  return no_element_breaks(a, b, [](int x, int y) { return x > y; });
}

bool operator>(const intvec& a, const intvec& b) {
  if (len(a) != len(b) || len(a) == 0)
    return false;
  return no_element_breaks(a, b, [](int x, int y) { return x <= y; });
}

bool operator>=(const intvec& a, const intvec& b) {
  if (len(a) != len(b))
    return false;
  return no_element_breaks(a, b, [](int x, int y) { return x < y; });
}

void fill(intvec& a, int v) {
  int* x = ixptr(a);
  for (int k = 0; k < len(a); ++k)
    x[k] = v;
}

intvec seq(int a, int b) {
  // The difference is taken in long long because the distance between two ints can exceed int. The
  // added 1 counts both ends, so seq(3, 1) has 3 elements: 3, 2, 1.
  const long long n = (a <= b ? static_cast<long long>(b) - a : static_cast<long long>(a) - b) + 1;
  if (n > INT_MAX)
    liberr::error("Error, intvec, intvec, operator new failed");
  intvec r(static_cast<int>(n));
  int* x = ixptr(r);
  if (a <= b) {
    for (long long k = 0; k < n; ++k)
      x[k] = static_cast<int>(a + k);
  } else {
    for (long long k = 0; k < n; ++k)
      x[k] = static_cast<int>(a - k);
  }
  return r;
}

intvec bind(const intvec& a, const intvec& b) {
  const long long n = static_cast<long long>(len(a)) + len(b);
  intvec r;
  // Returning early keeps the case of two null vectors away from alloc, which would report it as a
  // failed allocation.
  if (n == 0)
    return r;
  std::unique_ptr<int[]> buf = intvec_kernel::alloc(n);
  if (!buf)
    liberr::error("Error, intvec, bind, operator new failed.");
  for (int k = 0; k < len(a); ++k)
    buf[k] = ixptr(a)[k];
  for (int k = 0; k < len(b); ++k)
    buf[len(a) + k] = ixptr(b)[k];
  intvec_kernel::adopt(r, std::move(buf), static_cast<int>(n));
  return r;
}

// The first differing element decides, so (1, 9) comes before (2, 0). Equal keys yield false, as
// the strict ordering required by std::map demands.
bool intvec_cmp::operator()(const intvec& a, const intvec& b) const {
  if (len(a) != len(b))
    liberr::error("Error, intvec, intvec_cmp, lengths differ");
  const int* ax = ixptr(a);
  const int* bx = ixptr(b);
  for (int k = 0; k < len(a); ++k)
    if (ax[k] != bx[k])
      return ax[k] < bx[k];
  return false;
}

namespace {

// Decimal digits of n >= 1.
int digits(long long n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

} // namespace

std::ostream& operator<<(std::ostream& os, const intvec& v) {
  const int n = len(v);
  if (n == 0)
    os << "Null Vector\n";
  os << "\n";
  if (n == 0)
    return os;
  const int* x = ixptr(v);
  // Starting from 1 keeps the argument of digits in its range when all elements are 0.
  long long m = 1;
  for (int k = 0; k < n; ++k) {
    // Widening comes before the absolute value because that of the smallest int does not fit in
    // int.
    const long long a = std::llabs(static_cast<long long>(x[k]));
    if (a > m)
      m = a;
  }
  const int wr = digits(n);
  // The two extra places leave room for a minus sign and at least one blank.
  const int wv = digits(m) + 2;
  // Centres the text in 80 columns, with 4 for "Row ". Three elements of at most two digits give
  // wr = 1, wv = 4 and a margin of (80 - 9) / 2 = 35.
  const int h = (80 - (wr + wv + 4)) / 2;
  const std::string margin(h >= 3 ? static_cast<size_t>(h) : 2u, ' ');
  for (int k = 1; k <= n; ++k) {
    const std::string pos = std::to_string(k);
    const std::string val = std::to_string(x[k - 1]);
    std::string line = margin + "Row ";
    // k never exceeds n, so pos has at most wr digits and the unsigned subtraction cannot wrap.
    line.append(static_cast<size_t>(wr) - pos.size(), ' ');
    line += pos;
    line += ' ';
    if (val.size() < static_cast<size_t>(wv))
      line.append(static_cast<size_t>(wv) - val.size(), ' ');
    line += val;
    line += '\n';
    os << line;
  }
  return os;
}
