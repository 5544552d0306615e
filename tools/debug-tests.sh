#!/usr/bin/env bash
# The engine, unit, state and editor tests in a Debug build, where JUCE checks its own assertions: each
# failed assertion is logged, and the test programs turn it into a failure of the running test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Let ccache reuse objects between clones of the repository in other folders.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
build="$root/build-debug"

echo "== Debug build: engine, unit, state and editor tests with JUCE's assertions as failures"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DTRUKO_BUILD_LV2=OFF -DTRUKO_BUILD_STANDALONE=OFF > /dev/null
cmake --build "$build" --target truko_engine_tests truko_unit_tests truko_state_tests truko_editor_tests -j"$(nproc)"
for tests in truko_engine_tests truko_unit_tests truko_state_tests truko_editor_tests; do
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/$tests" --gtest_brief=1
done
