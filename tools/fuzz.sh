#!/usr/bin/env bash
# Fuzzing campaigns on demand: each target runs for the given minutes with a random seed and
# the formats' dictionary, starting from tests/fuzz/corpus; what it finds that adds coverage
# is merged back into that corpus. Two targets run at a time (one per core).
# Reports executions, coverage and finds per target; a crash leaves its input in
# build-fuzz/fuzz/crash-<target>-* and makes the script fail.
# Usage: tools/fuzz.sh --minutes N [target ...]
#   (targets: saved_state vst3_state lv2_state preset_file audio_file audio_block)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
minutes=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) minutes="$2"; shift 2 ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ "$minutes" -gt 0 ] || { echo "usage: tools/fuzz.sh --minutes N [target ...]" >&2; exit 2; }
[ ${#targets[@]} -gt 0 ] || targets=(saved_state vst3_state lv2_state preset_file audio_file audio_block)

bash "$root/tools/setup.sh" > /dev/null
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRUKO_BUILD_LV2=ON \
      -DTRUKO_BUILD_STANDALONE=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DTRUKO_SANITIZER=fuzz -DTRUKO_BUILD_TESTS=OFF > /dev/null
ASAN_OPTIONS="detect_leaks=0" cmake --build "$build" --target $(printf 'fuzz_%s ' "${targets[@]}") -j"$(nproc)"

logs="$build/fuzz/logs"
mkdir -p "$logs"
run_target() {
  local target="$1" scratch status=0
  scratch="$(mktemp -d)"
  ASAN_OPTIONS="detect_leaks=0" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$root/tests/ubsan.supp" \
    "$build/fuzz/fuzz_$target" -max_total_time=$((minutes * 60)) -seed=0 -timeout=20 -rss_limit_mb=4096 \
      -dict="$root/tests/fuzz/truko.dict" -print_final_stats=1 \
      -artifact_prefix="$build/fuzz/crash-$target-" "$scratch" "$root/tests/fuzz/corpus/$target" \
      > "$logs/$target.log" 2>&1 || status=$?
  # (No leak check at exit: with a plug-in module loaded it brings the merge down, and a
  # merge that fails is retried without end.)
  ASAN_OPTIONS="detect_leaks=0" \
    "$build/fuzz/fuzz_$target" -merge=1 "$root/tests/fuzz/corpus/$target" "$scratch" > "$logs/$target-merge.log" 2>&1 || true
  rm -rf "$scratch"
  return $status
}

report() {
  local target="$1" log="$logs/$1.log"
  local runs cov ft added crash
  runs="$(awk '/stat::number_of_executed_units/ {n=$2} END {print n}' "$log")"
  cov="$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)"
  added="$(awk '/stat::new_units_added/ {n=$2} END {print n}' "$log")"
  crash="$(grep -m1 -oE 'ERROR: (AddressSanitizer|libFuzzer|UndefinedBehaviorSanitizer)[^(]*|SUMMARY: [A-Za-z]+: [a-z-]+' "$log" | head -1 || true)"
  printf '%-12s %12s executions   %-22s %6s new inputs   %s\n' "$target" "${runs:-?}" "${cov:-?}" "${added:-?}" "${crash:-no crash}"
}

echo "== Fuzzing ${targets[*]} for $minutes min each, two at a time"
failed=0
pending=("${targets[@]}")
while [ ${#pending[@]} -gt 0 ]; do
  batch=("${pending[@]:0:2}")
  pending=("${pending[@]:2}")
  pids=()
  for t in "${batch[@]}"; do run_target "$t" & pids+=($!); done
  for i in "${!pids[@]}"; do wait "${pids[$i]}" || failed=1; done
done
for t in "${targets[@]}"; do report "$t"; done
[ "$failed" = 0 ] || { echo "A target found a crash: see $build/fuzz/crash-* and $logs" >&2; exit 1; }
