#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build: first once over its committed
# corpus in fuzz/corpus/TARGET (the regression pass), then for SECONDS of new
# fuzzing (none when SECONDS is 0), PARALLEL targets at a time. Prints the
# executions and coverage of each target; any finding (crash, leak, timeout,
# out-of-memory, failed invariant) fails the run and is printed as hex with
# the target's report on it; the findings are also kept in
# BUILD_DIR/fuzz-findings/TARGET/ (copy one into fuzz/corpus/TARGET/ once it
# is fixed). New corpus entries go to BUILD_DIR/fuzz-corpus/TARGET/, where
# the next run goes on from them.
#
# Usage: scripts/run-fuzz.sh BUILD_DIR SECONDS [PARALLEL]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
seconds=$2
parallel=${3:-4}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export build seconds work

# One target: the regression pass, then the fuzzing; its status word goes to
# $work/TARGET/status.
run_target() {
  local target=$1
  local out="$work/$target"
  mkdir -p "$out/findings" "$build/fuzz-corpus/$target"
  local flags=(-rss_limit_mb=2048 -timeout=10 -close_fd_mask=3 -print_final_stats=1
               -artifact_prefix="$out/findings/")
  if ! "$build/fuzz/fuzz_$target" "${flags[@]}" -runs=0 "fuzz/corpus/$target" >"$out/regression.log" 2>&1; then
    echo "finding in the corpus" >"$out/status"
    return 0
  fi
  local corpora=("$build/fuzz-corpus/$target" "fuzz/corpus/$target")
  if [ "$seconds" -gt 0 ] &&
    ! "$build/fuzz/fuzz_$target" "${flags[@]}" -max_total_time="$seconds" "${corpora[@]}" >"$out/fuzz.log" 2>&1; then
    echo "finding" >"$out/status"
    return 0
  fi
  echo "ok" >"$out/status"
}
export -f run_target

# A log's executions, covered edges out of the instrumented ones, and the
# slowest input's time in seconds.
summary() {
  local log=$1
  local runs edges total slowest
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  slowest=$(sed -n 's/^stat::slowest_unit_time_sec: *//p' "$log" | tail -1)
  edges=$(grep -oE '(INITED|DONE|pulse|NEW|REDUCE)? *cov: [0-9]+' "$log" | grep -oE '[0-9]+$' | sort -n | tail -1)
  total=$(sed -n 's/.*Loaded 1 modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" | head -1)
  printf '%12s %9s of %-7s %8s' "${runs:-?}" "${edges:-?}" "${total:-?}" "${slowest:-?}"
}

# Prints a kept input as hex (at most 64 KB of it) and what the target says
# when it runs that input alone.
show_finding() {
  local target=$1 file=$2
  local size
  size=$(stat -c %s "$file")
  echo "---- $target: $(basename "$file") ($size bytes) as hex:"
  head -c 65536 "$file" | od -An -tx1 -v
  echo "---- $target: the target's report on it:"
  "$build/fuzz/fuzz_$target" -rss_limit_mb=2048 -timeout=10 "$file" 2>&1 | grep -v '^INFO:' | tail -40 || true
}

targets=()
for program in "$build"/fuzz/fuzz_*; do targets+=("$(basename "$program" | sed 's/^fuzz_//')"); done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/fuzz" >&2; exit 1; }

printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_target "$@"' _ {}

echo
printf '%-16s %12s %20s %8s  %s\n' target executions "edges covered" slowest result
failed=0
for target in "${targets[@]}"; do
  out="$work/$target"
  log="$out/fuzz.log"
  [ -f "$log" ] || log="$out/regression.log"
  printf '%-16s %s  %s\n' "$target" "$(summary "$log")" "$(cat "$out/status")"
  [ "$(cat "$out/status")" = ok ] || failed=1
done
for target in "${targets[@]}"; do
  for file in "$work/$target"/findings/*; do
    [ -e "$file" ] || continue
    mkdir -p "$build/fuzz-findings/$target"
    cp "$file" "$build/fuzz-findings/$target/"
    show_finding "$target" "$file"
  done
done
if [ "$failed" -ne 0 ]; then
  for target in "${targets[@]}"; do
    [ "$(cat "$work/$target/status")" = ok ] && continue
    log="$work/$target/fuzz.log"
    [ -f "$log" ] || log="$work/$target/regression.log"
    mkdir -p "$build/fuzz-findings/$target"
    cp "$log" "$build/fuzz-findings/$target/"
    # The report starts at the sanitizer's or libFuzzer's first error line.
    echo "---- $target: its report (whole log in $build/fuzz-findings/$target/):"
    if grep -q -m1 -E '^==[0-9]+==|ERROR:' "$log"; then
      sed -n -E '/^==[0-9]+==|ERROR:/,$p' "$log" | head -60
    else
      tail -30 "$log"
    fi
  done
  exit 1
fi
