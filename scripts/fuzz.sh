#!/usr/bin/env bash
# Builds the libFuzzer targets (preset `fuzz`, clang) and runs each for SECONDS (default 60).
# Seeds come from tests/data/fuzz/<target>/; what the fuzzer learns is kept in
# build/fuzz/corpus/<target>/ and reused on the next run. A failing input is written to
# build/fuzz/findings/: add it to tests/data/fuzz/<target>/ so the test suite replays it.
set -euo pipefail
seconds=${1:-60}
cd "$(dirname "$0")/.."
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${JOBS:-$(nproc)}"
mkdir -p build/fuzz/findings
# One target per core at a time: each is one process that keeps its core busy for SECONDS.
fuzz_one() {
  local bin=$1 seconds=$2 name corpus
  name=${bin##*/fuzz_}
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$name-" \
      "$corpus" "tests/data/fuzz/$name" 2>"build/fuzz/$name.log"; then
    echo "=== $name (${seconds} s): échec ==="
    tail -n 40 "build/fuzz/$name.log"
    return 1
  fi
  echo "=== $name (${seconds} s) ==="
  grep -E '^stat::number_of_executed_units|^Done' "build/fuzz/$name.log" || true
}
export -f fuzz_one
rm -rf build/fuzz/failed && mkdir -p build/fuzz/failed
for bin in build/fuzz/fuzz/fuzz_*; do if [[ -x $bin ]]; then printf "%s\n" "$bin"; fi; done |
  xargs -P "${JOBS:-$(nproc)}" -I{} bash -c \
    'fuzz_one "$1" "$2" || : >"build/fuzz/failed/${1##*/fuzz_}"' _ {} "$seconds"
failed=(build/fuzz/failed/*)
if [[ -e ${failed[0]} ]]; then
  echo "fuzzing found problems in: ${failed[*]##*/} (inputs in build/fuzz/findings/)"
  exit 1
fi
echo "all fuzz targets passed"
