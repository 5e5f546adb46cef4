#!/usr/bin/env bash
# Installs what the program needs (not what its tests use), builds it, and starts Tobrisk.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh" --program-only
exec "${BUILD_DIR:-$top/build}/tobrisk"
