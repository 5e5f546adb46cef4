#!/usr/bin/env bash
# The real program under its own display (tests/bench/desktop_bench.sh and its scenario table in
# tests/bench/bench_module.cpp): launch to the first paint of Home, the bench10k IDF import from
# the dialog's Accept to the status bar, and each process's memory once the import has settled.
# When KiCad's idf2vrml is on the PATH, desktop_bench.sh runs it on the same pair right after
# each program run, and the ratio of our import to it is printed pair by pair. Each run of the
# program follows one of the floor, a bare web view of the same libraries on a one-line page:
# the launch figures are printed as ratios to the floor's first paint of the same run, and the
# memory on Home and after the import beside the floor's. The framework floor, the least page of
# the web application's own framework (web/bench/framework-floor), runs after the floor: how
# long it takes to hydrate and what its web process holds are printed, and what Home and the
# imported board hold beyond it. The layer material map of the synthetic ten-layer board of
# web/export/layerMap is exported from the menu after that board's import. BENCH_BASELINE names
# another build of the program run in turns with ours (tests/bench/desktop_bench.sh); each of its
# figures is then also printed as the ratio of ours to it.
# The input rows ("desktop-input-...") time real X input to the first changed pixel of what must
# change; each is printed beside its floor of the same run (a button showing a 250 x 200 panel
# for menus, dialogs, tabs, the list and the panel; a canvas of 10,000 rectangles redrawn on each
# step for the 2D view's wheel and drag steps; plain WebGL drawing the bench board's boxes for the
# 3D orbit) and as its ratio to it; the dialogs also beside a bare dialog of the same size over a
# translucent backdrop, and the tab switches beside a switch between two canvases of the board
# view's size, each drawn beforehand.
. "$(dirname "${BASH_SOURCE[0]}")/lib/bench-lib.sh"
records="$(mktemp /tmp/tobrisk-desktop-bench.XXXXXX)"
odb="$(mktemp -d /tmp/tobrisk-desktop-odb.XXXXXX)"
trap 'rm -rf "$records" "$odb"' EXIT
# The ODB++ scenario imports the synthetic job of web/import/odb/bench, written here.
(cd "$bench_top/web" && TOBRISK_ODB_BENCH_OUT="$odb/odb10k.tgz" npx vitest bench --run import/odb/bench/preview.bench.ts -t odb-preview-bench10k-zip) >/dev/null 2>&1
# The layer map scenario imports the synthetic board of web/export/layerMap/layerMap.bench.ts (no
# benchmark of it runs here).
(cd "$bench_top/web" && TOBRISK_LAYERMAP_BENCH_OUT="$odb/layers10.tgz" npx vitest bench --run export/layerMap/layerMap.bench.ts \
    -t write-archive-only --passWithNoTests) >/dev/null 2>&1 || echo "desktop bench: the layer map board was not written" >&2
# The framework floor: the least page of the web application's framework, built as its pages are.
framework_floor=""
if (cd "$bench_top/web" && npx next build bench/framework-floor) >"$records" 2>&1; then
    framework_floor="$bench_top/web/bench/framework-floor/out"
else
    echo "desktop bench: the framework floor did not build:" >&2
    tail -20 "$records" >&2
fi
TOBRISK_BENCH_ODB_ARCHIVE="$odb/odb10k.tgz" TOBRISK_BENCH_LAYERMAP_ARCHIVE="$odb/layers10.tgz" \
    TOBRISK_BENCH_FRAMEWORK_FLOOR="$framework_floor" \
    bash "$bench_top/tests/bench/desktop_bench.sh" >"$records"
# paired NAME OURS THEIRS ratio|over UNIT [TARGET]: run i of OURS against run i of THEIRS, as
# OURS / THEIRS or OURS - THEIRS.
paired() {
    awk -v name="$1" -v a="$2" -v b="$3" -v op="$4" -v unit="$5" \
        '$1 == "sample" && $2 == a { ours[++n] = $3 } $1 == "sample" && $2 == b { theirs[++m] = $3 }
         END { for (i = 1; i <= n && i <= m; i++) if (op == "over" || theirs[i] > 0)
                   printf "sample %s %.4f %s\n", name, op == "over" ? ours[i] - theirs[i] : ours[i] / theirs[i], unit }' \
        "$records" >"$records.pair"
    [ -n "${6:-}" ] && echo "target $1 $6 $5" >>"$records"
    cat "$records.pair" >>"$records"
    rm -f "$records.pair"
}
paired desktop-launch-to-home-paint-vs-floor desktop-launch-to-home-paint desktop-floor-first-paint ratio x 1.2
paired desktop-launch-to-home-ready-vs-floor desktop-launch-to-home-ready desktop-floor-first-paint ratio x 1.5
for process in program web-process network-process; do
    paired "desktop-home-$process-memory-over-floor" "desktop-home-$process-resident-memory" \
        "desktop-floor-$process-resident-memory" over MB
done
paired desktop-idf-import-vs-idf2vrml desktop-idf-import-bench10k idf2vrml-bench10k ratio x 0.7
paired desktop-idf-program-memory-over-floor desktop-idf-program-resident-memory \
    desktop-floor-program-resident-memory over MB 40
paired desktop-idf-web-process-memory-over-floor desktop-web-process-resident-memory \
    desktop-floor-web-process-resident-memory over MB
paired desktop-home-web-process-anonymous-memory-over-floor desktop-home-web-process-anonymous-memory \
    desktop-floor-web-process-anonymous-memory over MB
paired desktop-idf-web-process-anonymous-memory-over-floor desktop-web-process-anonymous-memory \
    desktop-floor-web-process-anonymous-memory over MB
paired desktop-views-shown-web-process-memory-over-floor desktop-views-shown-web-process-resident-memory \
    desktop-floor-web-process-resident-memory over MB
paired desktop-idf-network-process-memory-over-floor desktop-idf-network-process-resident-memory \
    desktop-floor-network-process-resident-memory over MB
# Against the framework floor: what Home and the imported board add to the framework's own page.
paired desktop-framework-floor-ready-vs-floor desktop-framework-floor-ready desktop-floor-first-paint ratio x
paired desktop-launch-to-home-ready-vs-framework-floor desktop-launch-to-home-ready desktop-framework-floor-ready ratio x
paired desktop-home-web-process-memory-over-framework-floor desktop-home-web-process-resident-memory \
    desktop-framework-floor-web-process-resident-memory over MB
paired desktop-idf-web-process-memory-over-framework-floor desktop-web-process-resident-memory \
    desktop-framework-floor-web-process-resident-memory over MB
# Input to the first changed pixel, against its floor of the same run.
for row in file-menu-empty dialog-empty about-dialog file-menu-bench10k dialog-bench10k list-row-bench10k \
    list-row-2d-bench10k list-row-second-bench10k property-edit-bench10k typing-last-key-bench10k tab-3d-bench10k tab-3d-bench10k-drawn tab-2d-bench10k tab-2d-bench10k-drawn add-part-dialog; do
    paired "desktop-input-$row-vs-floor" "desktop-input-$row" desktop-floor-menu-open ratio x 3
    [ -z "${BENCH_BASELINE:-}" ] ||
        paired "desktop-input-$row-baseline-vs-floor" "desktop-input-$row-baseline" desktop-floor-menu-open ratio x 3
done
# The dialogs also against the least dialog the same web view shows: a window-wide translucent
# backdrop and a bare box of the largest dialog's size. Without a compositor, the web view repaints
# the whole window under such a backdrop, which no dialog of ours can do below. (With the DMA-BUF
# renderer off, as every desktop run here has it, WebKitGTK's acceleration policy reads "never"
# and will not be set to "always": nothing is composited, and a backdrop and box promoted to a
# layer of their own (will-change) repaint the same whole window, no faster; so there is no
# promoted floor.)
for row in dialog-empty about-dialog dialog-bench10k add-part-dialog; do
    paired "desktop-input-$row-vs-dialog-floor" "desktop-input-$row" desktop-floor-dialog-open ratio x
    [ -z "${BENCH_BASELINE:-}" ] ||
        paired "desktop-input-$row-baseline-vs-dialog-floor" "desktop-input-$row-baseline" desktop-floor-dialog-open ratio x
done
# A tab switch beside the same stack's own switch of a pane of that size, drawn beforehand.
for row in tab-3d-bench10k tab-2d-bench10k; do
    paired "desktop-input-$row-vs-pane-floor" "desktop-input-$row" desktop-floor-pane-switch ratio x
    [ -z "${BENCH_BASELINE:-}" ] ||
        paired "desktop-input-$row-baseline-vs-pane-floor" "desktop-input-$row-baseline" desktop-floor-pane-switch ratio x
done
paired desktop-input-2d-wheel-bench10k-vs-floor desktop-input-2d-wheel-bench10k desktop-floor-canvas-wheel ratio x 1.5
paired desktop-input-2d-pan-bench10k-vs-floor desktop-input-2d-pan-bench10k desktop-floor-canvas-drag ratio x 1.5
if [ -n "${BENCH_BASELINE:-}" ]; then
    paired desktop-input-2d-wheel-bench10k-baseline-vs-floor desktop-input-2d-wheel-bench10k-baseline desktop-floor-canvas-wheel ratio x 1.5
    paired desktop-input-2d-pan-bench10k-baseline-vs-floor desktop-input-2d-pan-bench10k-baseline desktop-floor-canvas-drag ratio x 1.5
fi
# Typing then clicking the next field at once on the imported board ("desktop-input-typing-
# misplaced-bench10k") prints how many characters did not land in the field they were typed into:
# 0 is right.
# While orbiting, a frame at least every 100 ms, and none long after the pointer stops.
echo "target desktop-input-3d-orbit-bench10k-longest-frame-gap 0.1 s" >>"$records"
echo "target desktop-input-3d-orbit-bench10k-after-stop 0.1 s" >>"$records"
# Beside the 3D floor of the same run: the same probe on plain WebGL drawing the board's 10,000 boxes.
for figure in longest-frame-gap after-stop; do
    paired "desktop-input-3d-orbit-bench10k-$figure-vs-floor" "desktop-input-3d-orbit-bench10k-$figure" \
        "desktop-floor-webgl-orbit-$figure" ratio x
    [ -z "${BENCH_BASELINE:-}" ] || paired "desktop-input-3d-orbit-bench10k-$figure-baseline-vs-floor" \
        "desktop-input-3d-orbit-bench10k-$figure-baseline" "desktop-floor-webgl-orbit-$figure" ratio x
done
# Ours against the baseline build, run by run, for every figure of ours that it also printed.
if [ -n "${BENCH_BASELINE:-}" ]; then
    for name in $(awk '$1 == "sample" && $2 ~ /-baseline$/ { sub(/-baseline$/, "", $2); print $2 }' "$records" | sort -u); do
        unit="$(awk -v n="$name" '$1 == "sample" && $2 == n { print $4; exit }' "$records")"
        [ "$unit" = s ] && paired "$name-vs-baseline" "$name" "$name-baseline" ratio x
    done
fi
bench_format <"$records"
