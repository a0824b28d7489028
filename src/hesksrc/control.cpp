// The fitting step's control record: reading its six fields and showing them
// again in the fixed columns of the parameter file's history header.
#include "control.h"

#include "fmt.h"

namespace hesk {

control::control(std::istream& in)
    : input_file(), output_file(), fnew(0.0), fold(0.0), nstart(0), jseed(0), is(&in) {}

bool control::read_line() {
  std::istream& in = *is;
  in >> input_file >> output_file >> fnew >> fold >> nstart >> jseed;
  // The end of the file met right after jseed sets eofbit alone; the record
  // is complete unless an extraction failed.
  return !in.fail();
}

std::string control::get_line() const {
  std::string line = input_file;
  while (line.size() < 20)
    line.insert(line.begin(), ' ');
  line += ' ';
  while (line.size() + output_file.size() <= 40)
    line += ' ';
  line += output_file;
  line += libcpp::fmt('e', 10, 2, fnew).get_ostr();
  line += libcpp::fmt('e', 10, 2, fold).get_ostr();
  line += libcpp::fmt('d', 7, nstart).get_ostr();
  line += libcpp::fmt('d', 9, jseed).get_ostr();
  return line;
}

} // namespace hesk
