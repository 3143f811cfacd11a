#!/bin/sh
# Builds the libFuzzer targets with clang in build/fuzz and runs every target in
# turn: for SECONDS each (default 60), or for exactly N executions each with
# --runs N (how scripts/test.sh runs them). Names after the options pick targets.
#
#   scripts/fuzz.sh [SECONDS] [--runs N] [TARGET...]
#
# Each target starts from its corpus in fuzz/corpus/<target> (seeds and the
# inputs of every fault found so far, kept in the repository); what it finds
# on the way goes to build/fuzz/corpus/<target>, and an input that breaks an
# invariant or crashes goes to build/fuzz/artifacts/<target>/. A failing
# target stops the script with its status. Add a found input to
# fuzz/corpus/<target>/ as a regression case once the fault is fixed.
set -eu
cd "$(dirname "$0")/.."
seconds=60
runs=""
targets=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    [0-9]*) seconds="$1"; shift ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) targets="$targets $1"; shift ;;
  esac
done
[ -n "$targets" ] || targets="$(cd fuzz/corpus && echo *)"

build=build/fuzz
launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
# shellcheck disable=SC2086
cmake --preset fuzz $launcher >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

# A smaller quarantine than the default keeps the targets fast; leaks are still reported.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
for target in $targets; do
  program="$build/fuzz/fuzz_$target"
  [ -x "$program" ] || { echo "fuzz.sh: no target $target" >&2; exit 2; }
  work="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$work" "$artifacts"
  limit="-max_total_time=$seconds"
  [ -n "$runs" ] && limit="-runs=$runs"
  dict=""
  [ -f "fuzz/$target.dict" ] && dict="-dict=fuzz/$target.dict"
  case "$target" in *_state) dict="-dict=fuzz/state.dict" ;; esac
  echo "== $target ($limit)"
  # shellcheck disable=SC2086
  "$program" $limit $dict -timeout=20 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$work" "fuzz/corpus/$target" >"$build/$target.log" 2>&1 || {
    tail -n 60 "$build/$target.log" >&2
    echo "fuzz.sh: $target failed; its input is in $artifacts/" >&2
    exit 1
  }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done )' "$build/$target.log" || true
done
