#!/usr/bin/env bash
# Counts the native dependencies that point the wrong way. The folders of src/ stand in layers,
# each its own static library linked in this order, bottom first: common, config, db, settings,
# workspace, update, step_export, main (the program, with its host in main/host).
# - upward: an include that names a higher layer than its own file's.
# - private: an include in a library's code of another subsystem's header that is not its public
#   header (common and config offer all their headers; main offers none). Tests, their helpers and
#   the benchmarks are programs of their own and may reach the internals they exercise.
# - upward symbols (when a build folder is there, BUILD_DIR or build/): a symbol a layer's
#   library uses that only a higher layer's library defines, however it was declared. The build
#   fails on these too (each library's link check); this names them all at once.
# Prints each offender and the counts; `--check` also fails when any is not zero.
set -uo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$top/build}"

layers=(common config db settings workspace update step_export main)

rank() {
    local i
    for i in "${!layers[@]}"; do
        [[ "${layers[$i]}" == "$1" ]] && { echo "$i"; return; }
    done
    echo -1
}

# The header each subsystem offers the folders above it.
public_header() {
    case "$1" in
        db) echo db/db.h ;;
        settings) echo settings/settings.h ;;
        workspace) echo workspace/registry.h ;;
        update) echo update/update_check.h ;;
        step_export) echo step_export/step_export.h ;;
        main) echo "" ;;
        *) echo "*" ;;  # common, config
    esac
}

upward=0
private=0
while IFS=: read -r file included; do
    from="${file#src/}"
    from="${from%%/*}"
    to="${included%%/*}"
    [[ "$included" == */* ]] || continue
    from_rank="$(rank "$from")"
    to_rank="$(rank "$to")"
    ((from_rank >= 0 && to_rank >= 0)) || continue
    public="$(public_header "$to")"
    case "${file##*/}" in
        *_test.cpp | *test_support* | test_servers.* | *_bench.cpp) in_library=0 ;;
        *) in_library=1 ;;
    esac
    if ((to_rank > from_rank)); then
        echo "upward:  $file -> $included"
        upward=$((upward + 1))
    elif ((in_library)) && [[ "$from" != "$to" && "$public" != "*" && "$included" != "$public" ]]; then
        echo "private: $file -> $included"
        private=$((private + 1))
    fi
done < <(cd "$top" && grep -rhoE --include='*.h' --include='*.cpp' -H '^#include "[^"]+"' src |
    sed -E 's/:#include "([^"]+)"$/:\1/' | sort)

# The library of each layer, in the same order (step_export's program side and the export itself
# are both its layer; main's host is main's).
layer_libraries() {
    case "$1" in
        common) echo src/common/libtobrisk_common.a ;;
        config) echo src/config/libtobrisk_config.a ;;
        db) echo src/db/libtobrisk_db.a ;;
        settings) echo src/settings/libtobrisk_settings.a ;;
        workspace) echo src/workspace/libtobrisk_workspace.a ;;
        update) echo src/update/libtobrisk_update.a ;;
        step_export) echo src/step_export/libtobrisk_step_commands.a src/step_export/libtobrisk_step_export.a ;;
        main) echo src/main/libtobrisk_main.a src/main/host/libtobrisk_host.a ;;
    esac
}

symbols=-1
if [[ -f "$build/src/common/libtobrisk_common.a" ]]; then
    symbols=0
    defined_file="$(mktemp)"
    trap 'rm -f "$defined_file"' EXIT
    # "rank symbol" for every symbol a layer defines.
    for i in "${!layers[@]}"; do
        for lib in $(layer_libraries "${layers[$i]}"); do
            [[ -f "$build/$lib" ]] || continue
            nm --defined-only --format=posix "$build/$lib" 2>/dev/null |
                awk -v r="$i" 'NF >= 2 && $2 ~ /^[TDBRVWu]$/ { print r, $1 }'
        done
    done | sort -u -k2,2 -k1,1n >"$defined_file"
    for i in "${!layers[@]}"; do
        for lib in $(layer_libraries "${layers[$i]}"); do
            [[ -f "$build/$lib" ]] || continue
            while read -r sym; do
                echo "upward symbol: ${layers[$i]} uses $(c++filt "$sym")"
                symbols=$((symbols + 1))
            done < <(nm --undefined-only --format=posix "$build/$lib" 2>/dev/null | awk '{ print $1 }' | sort -u |
                awk -v r="$i" 'NR == FNR { if (!($2 in low) || $1 < low[$2]) low[$2] = $1; next }
                               ($1 in low) && low[$1] > r { print $1 }' "$defined_file" -)
        done
    done
fi

echo "upward includes: $upward"
echo "includes of another subsystem's private headers: $private"
if ((symbols >= 0)); then
    echo "symbols used below the layer that defines them: $symbols"
else
    echo "symbols used below the layer that defines them: not counted (no build folder at $build)"
fi
if [[ "${1:-}" == --check ]] && ((upward + private + (symbols > 0 ? symbols : 0) > 0)); then exit 1; fi
exit 0
