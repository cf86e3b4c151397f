#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for SECONDS each, one after another: the
# box-file readers, the readers of the servers' replies and the X11 window-title decoder.
# The corpora grow in build/fuzz/corpus; a crashing input lands in build/fuzz/artifacts.
# Usage: fuzz/run.sh SECONDS   (FUZZ_BUILD_JOBS sets the build's -j, default 2; FUZZ_SEED fixes
# the fuzzers' random seed, so that a failure in CI can be replayed with the same inputs)
set -euo pipefail

if [ $# -ne 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS" >&2
  exit 2
fi
seconds=$1
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-2}"

seeds=$build/seeds
rm -rf "$seeds"
"$build/fuzz/make_seeds" "$seeds"

failed=()
for target in fuzz_box_file fuzz_record_frame fuzz_sign_in_reply fuzz_projects_reply \
    fuzz_session_list_reply fuzz_seed_reply fuzz_window_title fuzz_appcast fuzz_zip_extract; do
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  # Generated seeds for the store's readers, checked-in ones for the reply and title readers.
  inputs=("$corpus")
  for dir in "$seeds/$target" "$root/fuzz/seeds/$target"; do
    if [ -d "$dir" ]; then
      inputs+=("$dir")
    fi
  done
  options=()
  if [ -n "${FUZZ_SEED:-}" ]; then
    options+=(-seed="$FUZZ_SEED")
  fi
  case $target in
    fuzz_*_reply) options+=(-dict="$root/fuzz/json.dict") ;;
  esac
  log=$build/logs/$target.log
  mkdir -p "$build/logs"
  echo "== $target: $seconds s"
  # New inputs go to the first folder only; the seeds stay as they are. The full output goes
  # to a log, so that a failure's report is not buried under thousands of progress lines.
  if "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
      "${options[@]}" -artifact_prefix="$artifacts/" "${inputs[@]}" >"$log" 2>&1; then
    grep -E '^(Done|stat::(number_of_executed_units|peak_rss_mb))' "$log" || true
  else
    failed+=("$target")
  fi
done

# The failures come last, where a short tail of the output shows them.
for target in "${failed[@]}"; do
  log=$build/logs/$target.log
  echo "== $target FAILED (log: $log, inputs: $build/artifacts/$target)" >&2
  grep -n -m 40 -E 'ERROR|SUMMARY|==[0-9]+==|#[0-9]+ 0x|Test unit written|Base64' "$log" >&2 || tail -n 40 "$log" >&2
done
if [ ${#failed[@]} -gt 0 ]; then
  exit 1
fi
