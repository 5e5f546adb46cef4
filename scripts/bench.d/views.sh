#!/usr/bin/env bash
# Frame times of the 2D and 3D board views with 20,000 components in Debian's Chromium through
# the test host (web/bench/views): the 2D redraw while panning and wheel zooming at the
# fitted view and the handling of each mouse move or wheel event itself, and the 3D frame
# interval while orbiting; median and 95th percentile of each run.
. "$(dirname "${BASH_SOURCE[0]}")/lib/bench-lib.sh"
out="$(mktemp /tmp/tobrisk-views-bench.XXXXXX)"
(cd "$bench_top/web" && VIEWS_BENCH_OUT="$out" TOBRISK_TESTHOST="$BUILD_DIR/tobrisk-testhost" \
    npx playwright test -c bench/views/playwright.config.ts >&2) || echo "views: the Chromium run failed" >&2
{
    cat "$out"
    for kind in pan zoom; do
        echo "target views-2d-$kind-20k-chromium 16 ms"
        echo "target views-2d-$kind-20k-chromium-p95 16 ms"
        echo "target views-2d-$kind-event-20k-chromium 4 ms"
    done
    echo "target views-3d-orbit-20k-chromium 33.3 ms"
    echo "target views-3d-orbit-20k-chromium-p95 33.3 ms"
    echo "target views-3d-orbit-20k-chromium-fps 30 fps at-least"
} | bench_format
rm -f "$out"
exit 0
