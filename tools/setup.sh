#!/usr/bin/env bash
# Set-up, build and run for a Debian 12 machine.
#   tools/setup.sh run    installs what is missing, builds, and starts the game on the sample assets
#   tools/setup.sh test   installs what is missing, builds, runs every test, ends with "N passed, N failed"
# Environment: BUILD_DIR (default build), CMAKE_ARGS (extra configure arguments), JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
case "$mode" in run|test|deps) ;; *) echo "usage: $0 run|test" >&2; exit 2 ;; esac

packages=(g++ clang cmake ninja-build pkg-config ccache git
  libsdl2-dev zlib1g-dev libpng-dev libjpeg62-turbo-dev libvorbis-dev libogg-dev
  libcurl4-openssl-dev libgtest-dev libgmock-dev libexpat1-dev libclang-rt-14-dev lua5.1 xvfb xauth
  bc time ca-certificates xdotool x11-apps xfonts-base python3
  libfreetype-dev fonts-dejavu-core)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  # Through env: sudo drops the caller's environment, and debconf would ask its questions.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install_missing
[ "$mode" = deps ] && exit 0

build=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$jobs"

if [ "$mode" = run ]; then
  exec "$build/bin/brasswick"
fi

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
log=$(mktemp)
status=0
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 2>&1 | tee "$log" || status=$?
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
rm -f "$log"
if [ -z "$summary" ]; then
  echo "0 passed, 1 failed"
  exit 1
fi
failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$summary")
echo "$((total - failed)) passed, $failed failed"
[ "$status" -eq 0 ] && [ "$failed" -eq 0 ]
