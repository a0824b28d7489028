#!/bin/sh
# Runs the example study: makes a fresh run directory, copies the control
# file, the two parameter files and the data into it, writes the 1000
# replicate pairs there and runs movra_mc on them.
#
#   examples/run_example.sh [build directory [run directory]]
#
# The build directory defaults to build/default, the run directory to
# example-run inside it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/default}" && pwd)
run=${2:-$build/example-run}

for program in gen_replicates movra_mc; do
  if [ ! -x "$build/$program" ]; then
    echo "run_example.sh: $build/$program not found; build first" >&2
    exit 1
  fi
done

rm -rf "$run"
mkdir -p "$run"
cp "$here/control.dat" "$here/movra.parmfile" "$here/hesk.parmfile" "$here/hesk.data" "$run/"
cd "$run"
"$build/gen_replicates" 1000
# movra_mc writes nothing to standard output; its warnings (one per
# replicate: there is no likelihood cache to start from) and any error go
# to movra_mc.log.
start=$(date +%s)
if ! "$build/movra_mc" control.dat 2> movra_mc.log; then
  tail -n 5 movra_mc.log >&2
  echo "run_example.sh: movra_mc failed; see $run/movra_mc.log" >&2
  exit 1
fi
end=$(date +%s)
echo "example study done in $((end - start)) s; results in $run (mode.dat, J.dat)"
