#!/usr/bin/env bash
# Sets up everything, builds, and runs every test: native (CTest), web (Vitest), end to end
# (Playwright in Debian's Chromium through the test host), the desktop smoke test, the 3D view
# and the window's close in the desktop program.
set -uo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh" || exit 1
BUILD_DIR="${BUILD_DIR:-$top/build}"
export BUILD_DIR TOBRISK_FIXTURES="${TOBRISK_FIXTURES:-$top/tests/fixtures}"
mkdir -p "$top/test-output"
status=0

echo "== native tests"
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" || status=1
bash "$top/scripts/include-graph.sh" --check || status=1

echo "== web tests"
(cd "$top/web" && node scripts/run-vitest.mjs) || status=1

echo "== end-to-end tests"
(cd "$top/web" && TOBRISK_TESTHOST="$BUILD_DIR/tobrisk-testhost" node scripts/run-e2e.mjs) || status=1

echo "== desktop smoke test"
bash "$top/tests/smoke/desktop_smoke.sh" || status=1

echo "== desktop 3D view test"
bash "$top/tests/smoke/view3d_smoke.sh" || status=1

echo "== desktop close test"
bash "$top/tests/smoke/close_smoke.sh" || status=1

exit $status
