// The example study's replicate loop end to end: run_study over a handful of
// replicates in a scratch directory, with everything a replicate costs (the
// replicate files read, jumps.dat and iv.dat written and read again by the
// user criterion, the chain, the cache, the result and report files, mode.dat
// and J.dat). The run directory is made under TMPDIR (a tmpfs such as /dev/shm
// measures the program rather than the disk). Reported in replicates a
// second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "liberr.h"
#include "movrausr.h"
#include "replicates.h"
#include "run_study.h"

namespace {

constexpr int replicates = 8;

// A scratch directory holding the example's inputs and the first replicates;
// the working directory while it lives.
class study_dir {
public:
  study_dir()
      : home_(std::filesystem::current_path()),
        dir_(std::filesystem::temp_directory_path() /
             ("run_study_bench_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
    for (const char* f : {"control.dat", "movra.parmfile", "hesk.parmfile", "hesk.data"})
      std::filesystem::copy_file(std::filesystem::path(MOVRA_EXAMPLES_DIR) / f, dir_ / f,
                                 std::filesystem::copy_options::overwrite_existing);
    std::filesystem::current_path(dir_);
    for (int i = 1; i <= replicates; ++i)
      example::write_replicate(i, example::make_replicate(i));
  }
  ~study_dir() {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }
  study_dir(const study_dir&) = delete;
  study_dir& operator=(const study_dir&) = delete;

private:
  std::filesystem::path home_;
  std::filesystem::path dir_;
};

// Each replicate warns once (no likelihood cache to start from); the
// warnings are not the work being measured.
void quiet(std::string) {}

void BM_study_replicates(benchmark::State& state) {
  const study_dir dir;
  const liberr::lib_warn_handler_type previous = liberr::set_lib_warn_handler(quiet);
  movra::user_model_of<movra::iv_usrmod, movra::iv_objfun> user;
  for (auto _ : state)
    benchmark::DoNotOptimize(movra::run_study("control.dat", replicates, user));
  liberr::set_lib_warn_handler(previous);
  state.SetItemsProcessed(state.iterations() * replicates); // replicates a second
}
BENCHMARK(BM_study_replicates)->Unit(benchmark::kMillisecond);

} // namespace
