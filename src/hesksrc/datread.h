// Reader of the observed series of the auxiliary model: a plain-text file
// with one observation per line, whitespace-separated tokens, the token at
// position fields[i] holding series i. The result is the M x n matrix whose
// column t is observation t. datread_base is the interface, so that another
// reader can take the place of the text reader datread.
#ifndef HESKSRC_DATREAD_H
#define HESKSRC_DATREAD_H

#include <string>

#include "heskparms.h"
#include "intvec.h"
#include "realmat.h"

namespace hesk {

class datread_base {
public:
  virtual void initialize(datparms dp) = 0;
  virtual bool read_data(realmat& X) = 0;
  virtual ~datread_base();
};

class datread : public datread_base {
private:
  int M;           // series, rows of the result
  int n;           // observations, columns of the result
  int drop;        // kept, not used by the reader
  int cond;        // kept, not used by the reader
  bool reread;     // kept, not used by the reader
  std::string dsn; // data file, opened under exactly this name
  intvec fields;   // 1-based token position of each series

public:
  datread();
  // Copies M, n, drop, cond, reread, dsn and fields; no test.
  void initialize(datparms dp) override;
  // X becomes M x n (also when the file cannot be opened) and receives the
  // first n non-blank lines of dsn. False, without a message, when the file
  // cannot be opened, ends early, a line has fewer tokens than the largest
  // field number, or a selected token is not a complete finite number; false
  // with a warning for a field number named twice or fewer field numbers
  // than series. A field list with no positive number, a number below 1 or
  // more numbers than series ends the run.
  bool read_data(realmat& X) override;
  ~datread() override;
};

} // namespace hesk

#endif // HESKSRC_DATREAD_H
