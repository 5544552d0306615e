#!/usr/bin/env bash
# The sanitizer runs, each in a build folder of its own (clang):
#  - ThreadSanitizer over the state tests (automation racing slot operations among them);
#  - AddressSanitizer, UBSan and LeakSanitizer over the editor tests (opening and closing the
#    editor 200 times while audio runs among them);
#  - the fuzz targets (AddressSanitizer, UBSan, libFuzzer), starting from the corpus kept in
#    tests/fuzz/corpus: by default a fixed number of runs with a fixed seed, so that a test
#    run is repeatable; --fuzz-seconds N explores for N seconds with a random seed instead.
#    New finds go to a scratch copy; --keep-corpus merges them into the repository's corpus.
#    Long campaigns: tools/fuzz.sh --minutes N.
# Usage: tools/sanitizers.sh [--fuzz-runs N | --fuzz-seconds N] [--keep-corpus]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Let ccache reuse objects between clones of the repository in other folders.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fuzz_runs=15000
fuzz_seconds=0
keep_corpus=0
while [ $# -gt 0 ]; do
  case "$1" in
    --fuzz-seconds) fuzz_seconds="$2"; shift 2 ;;
    --fuzz-runs) fuzz_runs="$2"; shift 2 ;;
    --keep-corpus) keep_corpus=1; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRUKO_BUILD_LV2=OFF -DTRUKO_BUILD_STANDALONE=OFF
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)

echo "== ThreadSanitizer: state tests"
cmake -S "$root" -B "$root/build-tsan" "${common[@]}" -DTRUKO_SANITIZER=thread > /dev/null
cmake --build "$root/build-tsan" --target truko_state_tests -j"$(nproc)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp" \
    "$root/build-tsan/tests/truko_state_tests" --gtest_brief=1

echo "== AddressSanitizer, UBSan and LeakSanitizer: engine, unit and editor tests"
cmake -S "$root" -B "$root/build-asan" "${common[@]}" -DTRUKO_SANITIZER=address > /dev/null
cmake --build "$root/build-asan" --target truko_engine_tests truko_unit_tests truko_editor_tests -j"$(nproc)"
for program in truko_engine_tests truko_unit_tests; do
  ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$root/tests/ubsan.supp" \
      "$root/build-asan/tests/$program" --gtest_brief=1
done
ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$root/tests/ubsan.supp" \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$root/build-asan/tests/truko_editor_tests" --gtest_brief=1

if [ "$fuzz_seconds" -gt 0 ]; then
  fuzz_limit=(-max_total_time="$fuzz_seconds"); echo "== Fuzzing: ${fuzz_seconds}s per target"
else
  fuzz_limit=(-runs="$fuzz_runs" -seed=1); echo "== Fuzzing: $fuzz_runs runs per target, seed 1"
fi
# The fuzz build makes the VST3 module and the LV2 plug-in too: two targets load them as hosts
# do. (JUCE's LV2 build step runs a helper built with the sanitizers; it leaks by design.)
cmake -S "$root" -B "$root/build-fuzz" "${common[@]}" -DTRUKO_BUILD_LV2=ON -DTRUKO_SANITIZER=fuzz -DTRUKO_BUILD_TESTS=OFF > /dev/null
ASAN_OPTIONS="detect_leaks=0" cmake --build "$root/build-fuzz" \
    --target fuzz_saved_state fuzz_vst3_state fuzz_lv2_state fuzz_preset_file fuzz_audio_file fuzz_audio_block -j"$(nproc)"
for target in saved_state vst3_state lv2_state preset_file audio_file audio_block; do
  scratch="$(mktemp -d)"
  cp -r "$root/tests/fuzz/corpus/$target/." "$scratch/"
  limit=("${fuzz_limit[@]}")
  # An audio block prepares the plug-in (twice) before it plays, about 10 ms under the
  # sanitizers: a third of the runs, about fifty seconds.
  if [ "$target" = audio_block ] && [ "$fuzz_seconds" -eq 0 ]; then limit=(-runs=$((fuzz_runs / 3)) -seed=1); fi
  ASAN_OPTIONS="detect_leaks=0" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$root/tests/ubsan.supp" \
      "$root/build-fuzz/fuzz/fuzz_$target" "${limit[@]}" -timeout=20 -rss_limit_mb=4096 \
      -dict="$root/tests/fuzz/truko.dict" \
      -artifact_prefix="$root/build-fuzz/fuzz/crash-$target-" "$scratch" 2>&1 | tail -n 3
  if [ "$keep_corpus" = 1 ]; then
    ASAN_OPTIONS="detect_leaks=0" \
      "$root/build-fuzz/fuzz/fuzz_$target" -merge=1 "$root/tests/fuzz/corpus/$target" "$scratch" > /dev/null 2>&1
  fi
  rm -rf "$scratch"
done
echo "== Sanitizer runs passed"
