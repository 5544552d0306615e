#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs the whole test suite: the
# sanitizer runs and the Debug build with JUCE's assertions first, then the Windows build
# under Wine, then every CTest test (its summary closes the output).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TRUKO_BUILD_DIR:-$root/build}"

bash "$root/tools/setup.sh"
bash "$root/tools/build.sh" --package
bash "$root/tools/sanitizers.sh"
bash "$root/tools/debug-tests.sh"

# The Windows VST3, cross-built here and tested under Wine beside the Linux build. A Windows
# failure does not keep the Linux suite from running; both count.
bash "$root/tools/build-windows.sh" --package
windows=0
bash "$root/tools/test-windows.sh" || windows=$?

# GUI tests need a display: run the suite under a virtual X server. Test processes come and
# go on it in parallel; -noreset keeps the server from resetting (and forgetting the atoms a
# starting test has just made) in the moment no other test happens to be connected.
cd "$build"
linux=0
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j"$(nproc)" --timeout 900 || linux=$?
[ "$windows" = 0 ] || echo "The Windows tests failed (see above)."
[ "$linux" = 0 ] && [ "$windows" = 0 ]
