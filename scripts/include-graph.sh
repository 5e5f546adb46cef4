#!/usr/bin/env bash
# Counts the native includes that point the wrong way. The folders of src/ stand in layers:
# common at the bottom, config above it, the subsystems (db, settings, workspace, update,
# step_export) above that, and main (the program and its host) on top. An include is upward when
# it names a higher layer than its own file's. The program may use a subsystem only through the
# subsystem's public header; an include of any other header of a subsystem is counted as deep.
# Prints each offending include and the two counts; `--check` also fails when either is not zero.
set -uo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

rank() {
    case "$1" in
        common) echo 0 ;;
        config) echo 1 ;;
        db | settings | workspace | update | step_export) echo 2 ;;
        main) echo 3 ;;
        *) echo -1 ;;
    esac
}

# The header each subsystem offers the program.
public_header() {
    case "$1" in
        db) echo db/db.h ;;
        settings) echo settings/settings.h ;;
        workspace) echo workspace/registry.h ;;
        update) echo update/update_check.h ;;
        step_export) echo step_export/step_export.h ;;
    esac
}

upward=0
deep=0
while IFS=: read -r file included; do
    from="${file#src/}"
    from="${from%%/*}"
    to="${included%%/*}"
    [[ "$included" == */* ]] || continue
    from_rank="$(rank "$from")"
    to_rank="$(rank "$to")"
    ((from_rank >= 0 && to_rank >= 0)) || continue
    if ((to_rank > from_rank)); then
        echo "upward: $file -> $included"
        upward=$((upward + 1))
    elif [[ "$from" == main && "$to_rank" == 2 && "$included" != "$(public_header "$to")" ]]; then
        echo "deep:   $file -> $included"
        deep=$((deep + 1))
    fi
done < <(cd "$top" && grep -rhoE --include='*.h' --include='*.cpp' -H '^#include "[^"]+"' src |
    sed -E 's/:#include "([^"]+)"$/:\1/' | sort)

echo "upward includes: $upward"
echo "program includes of private subsystem headers: $deep"
if [[ "${1:-}" == --check ]] && ((upward + deep > 0)); then exit 1; fi
exit 0
