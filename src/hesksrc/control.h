// One record of the fitting step's control file: the parameter file to read,
// the parameter file to write, two perturbation scales (fnew, fold; a
// negative scale perturbs only the polynomial part), a count of starts and a
// seed. The record is shown again in fixed columns under the rulers of the
// parameter file's history header: 20 + 1 + 20 characters of names, then
// fields of 10, 10, 7 and 9 characters.
#ifndef HESKSRC_CONTROL_H
#define HESKSRC_CONTROL_H

#include <istream>
#include <string>

namespace hesk {

class control {
private:
  std::string input_file;  // parameter file to read
  std::string output_file; // parameter file to write
  double fnew;             // first perturbation scale
  double fold;             // second perturbation scale
  int nstart;              // count of starts
  int jseed;               // seed
  std::istream* is;        // the control file; not owned

public:
  // Empty names and zero numbers until read_line; the stream must outlive
  // the object.
  explicit control(std::istream& is);

  // Extracts input_file, output_file, fnew, fold, nstart and jseed in this
  // order (line ends count as blanks). True when all six were read, also
  // when the last one ends at the end of the file without a newline.
  bool read_line();

  // The record in display form: the input name right-aligned in 20
  // columns, a blank, the output name ending in column 41 (longer names
  // push it right), fnew and fold as %10.2e, nstart as %7d, jseed as %9d.
  std::string get_line() const;

  std::string get_input_file() const { return input_file; }
  std::string get_output_file() const { return output_file; }
  double get_fnew() const { return fnew; }
  double get_fold() const { return fold; }
  int get_nstart() const { return nstart; }
  int get_jseed() const { return jseed; }
};

} // namespace hesk

#endif // HESKSRC_CONTROL_H
