#!/usr/bin/env bash
# Sets up everything, builds, and starts Tobrisk.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh"
exec "${BUILD_DIR:-$top/build}/tobrisk"
