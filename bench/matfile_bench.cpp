// Matrix text files of the example study's size: a replicate's period table
// (5000 x 2 small integers) and its jumps (about a thousand doubles), 10 000
// and more numbers in all, read with vecread and written with vecwrite,
// beside the floor of the same work: one read (write) of the files' bytes
// and a bare std::from_chars (std::to_chars) pass over them. The ratio
// benchmarks time a call and its floor in one loop, interleaved. The files
// live in the temporary directory (TMPDIR; a tmpfs such as /dev/shm keeps
// the disk out of the measure).
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "realmat.h"

namespace {

namespace fs = std::filesystem;

constexpr int periods = 5000;

// A replicate like the example's: Poisson(0.2) jumps in each period, each a
// generalized Pareto draw (shape 0.25, scale 0.6) on the criterion's scale.
struct replicate {
  realmat iv;    // period number and jump count, periods x 2
  realmat jumps; // one column
};

replicate make_replicate() {
  std::mt19937_64 g(20261228);
  std::uniform_real_distribution<double> unif(0.0, 1.0);
  std::poisson_distribution<int> count(0.2);
  std::vector<double> jumps;
  replicate r;
  r.iv = realmat(periods, 2);
  for (int t = 1; t <= periods; ++t) {
    const int k = count(g);
    r.iv(t, 1) = t;
    r.iv(t, 2) = k;
    for (int j = 0; j < k; ++j) {
      const double y = 0.6 / 0.25 * (std::pow(1.0 - unif(g), -0.25) - 1.0);
      jumps.push_back(100.0 * std::log(std::exp(0.005423) + y / 100.0));
    }
  }
  r.jumps = realmat(static_cast<int>(jumps.size()), 1);
  for (size_t k = 0; k < jumps.size(); ++k)
    r.jumps[static_cast<int>(k) + 1] = jumps[k];
  return r;
}

// The scratch directory with the two files as vecwrite writes them.
struct files {
  replicate data = make_replicate();
  fs::path dir;
  std::string iv, jumps;
  size_t bytes = 0;   // of both files
  size_t numbers = 0; // of both files, headers included
  files() {
    dir = fs::temp_directory_path() / "matfile_bench";
    fs::create_directories(dir);
    iv = (dir / "iv.dat").string();
    jumps = (dir / "jumps.dat").string();
    vecwrite(iv.c_str(), data.iv);
    vecwrite(jumps.c_str(), data.jumps);
    bytes = fs::file_size(iv) + fs::file_size(jumps);
    numbers = static_cast<size_t>(len(data.iv) + len(data.jumps) + 4);
  }
  ~files() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

files& the_files() {
  static files f;
  return f;
}

// The floor of a read: the file's bytes in one read into a buffer kept from
// call to call, then every number converted in place.
[[gnu::noinline]] size_t floor_read(const char* file, std::vector<char>& text,
                                    std::vector<double>& out) {
  std::FILE* f = std::fopen(file, "rb");
  const size_t n = std::fread(text.data(), 1, text.size(), f);
  std::fclose(f);
  const char* p = text.data();
  const char* end = p + n;
  size_t k = 0;
  for (;;) {
    while (p < end && (*p == ' ' || *p == '\n'))
      ++p;
    if (p == end)
      break;
    p = std::from_chars(p, end, out[k++]).ptr;
  }
  return k;
}

// The floor of a write: the text formatted into a buffer kept from call to
// call, then written in one go.
[[gnu::noinline]] void floor_write(const char* file, const realmat& a, std::vector<char>& text) {
  char* p = text.data();
  p = std::to_chars(p, p + 16, rows(a)).ptr;
  *p++ = '\n';
  p = std::to_chars(p, p + 16, cols(a)).ptr;
  *p++ = '\n';
  const double* x = xptr(a);
  for (int k = 0; k < len(a); ++k) {
    p = std::to_chars(p, p + 32, x[k], std::chars_format::scientific, 16).ptr;
    *p++ = '\n';
  }
  std::FILE* f = std::fopen(file, "wb");
  std::fwrite(text.data(), 1, static_cast<size_t>(p - text.data()), f);
  std::fclose(f);
}

void read_both(const files& f) {
  realmat iv, jumps;
  vecread(f.iv.c_str(), iv);
  vecread(f.jumps.c_str(), jumps);
  benchmark::DoNotOptimize(xptr(iv));
  benchmark::DoNotOptimize(xptr(jumps));
}

void floor_read_both(const files& f, std::vector<char>& text, std::vector<double>& out) {
  benchmark::DoNotOptimize(floor_read(f.iv.c_str(), text, out));
  benchmark::DoNotOptimize(floor_read(f.jumps.c_str(), text, out));
}

void write_both(const files& f) {
  vecwrite(f.iv.c_str(), f.data.iv);
  vecwrite(f.jumps.c_str(), f.data.jumps);
}

void floor_write_both(const files& f, std::vector<char>& text) {
  floor_write(f.iv.c_str(), f.data.iv, text);
  floor_write(f.jumps.c_str(), f.data.jumps, text);
}

void set_sizes(benchmark::State& state, const files& f) {
  state.counters["numbers"] = static_cast<double>(f.numbers);
  state.counters["bytes"] = static_cast<double>(f.bytes);
}

void BM_vecread(benchmark::State& state) {
  const files& f = the_files();
  for (auto _ : state)
    read_both(f);
  set_sizes(state, f);
}

void BM_read_floor(benchmark::State& state) {
  const files& f = the_files();
  std::vector<char> text(f.bytes + 1);
  std::vector<double> out(f.numbers);
  for (auto _ : state)
    floor_read_both(f, text, out);
  set_sizes(state, f);
}

void BM_vecwrite(benchmark::State& state) {
  const files& f = the_files();
  for (auto _ : state)
    write_both(f);
  set_sizes(state, f);
}

void BM_write_floor(benchmark::State& state) {
  const files& f = the_files();
  std::vector<char> text(f.bytes + 64);
  for (auto _ : state)
    floor_write_both(f, text);
  set_sizes(state, f);
}

// ratio = time of the library call / time of its floor, both timed in each
// iteration.
template <class Call, class Floor>
void time_ratio(benchmark::State& state, Call call, Floor floor) {
  using clock = std::chrono::steady_clock;
  double t_call = 0.0;
  double t_floor = 0.0;
  for (auto _ : state) {
    const clock::time_point a = clock::now();
    call();
    const clock::time_point b = clock::now();
    floor();
    const clock::time_point c = clock::now();
    t_call += std::chrono::duration<double>(b - a).count();
    t_floor += std::chrono::duration<double>(c - b).count();
  }
  state.counters["ratio"] = t_call / t_floor;
}

void BM_vecread_over_floor(benchmark::State& state) {
  const files& f = the_files();
  std::vector<char> text(f.bytes + 1);
  std::vector<double> out(f.numbers);
  time_ratio(
      state, [&] { read_both(f); }, [&] { floor_read_both(f, text, out); });
}

void BM_vecwrite_over_floor(benchmark::State& state) {
  const files& f = the_files();
  std::vector<char> text(f.bytes + 64);
  time_ratio(
      state, [&] { write_both(f); }, [&] { floor_write_both(f, text); });
}

} // namespace

BENCHMARK(BM_vecread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_read_floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_vecread_over_floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_vecwrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_write_floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_vecwrite_over_floor)->Unit(benchmark::kMicrosecond);
