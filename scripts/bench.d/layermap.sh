#!/usr/bin/env bash
# The layer material map in Node (web/export/layerMap/layerMap.bench.ts) on a synthetic board of
# ten copper layers and about 27 MB of features: the export from the archive's bytes to the zip.
# The desktop program took 4.7 s for a board of that size before the map measured real copper;
# the Node figure is held to that. The same board's export in the desktop program, from the menu
# item to the zip in Downloads, is a row of scripts/bench.d/desktop.sh; in Node no worker starts,
# so this figure is the layers one after another.
. "$(dirname "${BASH_SOURCE[0]}")/lib/bench-lib.sh"
{
    bench_vitest export/layerMap/layerMap.bench.ts
    echo "target export-layer-map-10-layers-27mb 4700 ms"
} | bench_format
