#!/usr/bin/env bash
# Installs what Tobrisk needs on a Debian machine and builds the web side and the native side.
# Idempotent: a second run installs nothing new and rebuilds only what changed.
#   scripts/setup.sh                 the program, its tests and what they use (scripts/test.sh)
#   scripts/setup.sh --program-only  the program and what it needs to build and run (scripts/run.sh)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"

# What builds and runs the program.
PROGRAM_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev
  libocct-data-exchange-dev libtbb-dev
  libcurl4-openssl-dev libsodium-dev libbrotli-dev nlohmann-json3-dev libsqlite3-dev libicu-dev
  # The help pages, the About and update dialogs and some titles are Chinese.
  fonts-noto-cjk
  nodejs npm
)
# What the tests add: GoogleTest, the test host's HTTP server, the test servers' TLS, the desktop
# under Xvfb (XTest for the input-latency probe), the browser of the end-to-end tests and the
# independent readers of the outputs.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libcpp-httplib-dev libssl-dev
  xvfb xauth openbox xdotool x11-utils libxtst-dev imagemagick chromium
  kicad libreoffice-calc-nogui libxml2-utils
  # Independent readers of the archives the program reads and writes (zipfile and tarfile, unzip -t).
  python3 unzip
)
APT_PACKAGES=("${PROGRAM_PACKAGES[@]}")
build_tests=ON
if [ "${1:-}" = "--program-only" ]; then
  build_tests=OFF
else
  APT_PACKAGES+=("${TEST_PACKAGES[@]}")
fi

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# nodejs/npm may come from outside Debian's archive; a working node is enough.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
read -r -a missing <<<"${missing[*]:-}"
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Web application: dependencies from the committed lock file, then the static export.
export NEXT_TELEMETRY_DISABLED=1
cd "$top/web"
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
npm run --silent build

# Native side.
cd "$top"
BUILD_DIR="${BUILD_DIR:-$top/build}"
# A build folder that already has its tests keeps them: the program alone needs no reconfigure.
if [ "$build_tests" = OFF ] && grep -qs '^TOBRISK_BUILD_TESTS:BOOL=ON$' "$BUILD_DIR/CMakeCache.txt"; then
  cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target tobrisk
  exit 0
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DTOBRISK_BUILD_TESTS="$build_tests" >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
