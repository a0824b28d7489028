// Writes the replicate files of the example study into the working
// directory: gen_replicates [count], count 1 to 1000 (default 1000).
#include <cstdio>
#include <cstdlib>

#include "replicates.h"

int main(int argc, char* argv[]) {
  int count = 1000;
  if (argc > 1) {
    char* end = nullptr;
    const long c = std::strtol(argv[1], &end, 10);
    if (*argv[1] == '\0' || *end != '\0' || c < 1 || c > 1000) {
      std::fprintf(stderr, "Error, gen_replicates, count must be 1 to 1000\n");
      return 1;
    }
    count = static_cast<int>(c);
  }
  for (int i = 1; i <= count; ++i) {
    if (!example::write_replicate(i, example::make_replicate(i))) {
      std::fprintf(stderr, "Error, gen_replicates, cannot write replicate %d\n", i);
      return 1;
    }
  }
  return 0;
}
