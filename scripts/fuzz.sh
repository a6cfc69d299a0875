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
failed=()
for bin in build/fuzz/fuzz/fuzz_*; do
  [[ -x $bin ]] || continue
  name=${bin##*/fuzz_}
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  echo "=== $name (${seconds} s) ==="
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$name-" \
      "$corpus" "tests/data/fuzz/$name" 2>"build/fuzz/$name.log"; then
    tail -n 40 "build/fuzz/$name.log"
    failed+=("$name")
  else
    grep -E '^stat::number_of_executed_units|^Done' "build/fuzz/$name.log" || true
  fi
done
if ((${#failed[@]})); then
  echo "fuzzing found problems in: ${failed[*]} (inputs in build/fuzz/findings/)"
  exit 1
fi
echo "all fuzz targets passed"
