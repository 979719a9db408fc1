#!/usr/bin/env bash
# Set-up, build and run for a Debian 12 machine.
#   tools/setup.sh run    installs what the game needs and is missing, builds the game and its asset
#                         pack, and starts the game on the sample assets
#   tools/setup.sh test   installs what is missing, builds everything, runs every test, ends with
#                         "N passed, N failed, N skipped"
#   tools/setup.sh build  installs what is missing, builds everything, runs nothing
#   tools/setup.sh deps   installs what is missing, builds nothing
# Both builds share one build folder and configuration: a run after a test builds nothing new.
# Environment: BUILD_DIR (default build), CMAKE_ARGS (extra configure arguments), JOBS; for `build`
# and `test` also TARGETS (builds only these); for `test` TEST_LABELS (runs only the tests whose
# label, their test program's name, matches this regular expression), TEST_SKIP_LABELS (leaves out
# the tests whose label matches this one) and TEST_TIMEOUT (the seconds a test may take on a quiet
# machine, 300 unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
case "$mode" in run|test|build|deps) ;; *) echo "usage: $0 run|test|build|deps" >&2; exit 2 ;; esac

# What building and starting the game needs.
packages=(g++ cmake ninja-build pkg-config ccache ca-certificates
  libsdl2-dev zlib1g-dev libpng-dev libjpeg62-turbo-dev libvorbis-dev libogg-dev libcurl4-openssl-dev)
# What the tests, benchmarks, tools, fuzz targets and CI add.
if [ "$mode" != run ]; then
  packages+=(clang git libgtest-dev libgmock-dev libexpat1-dev libclang-rt-14-dev lua5.1 xvfb xauth
    bc time xdotool x11-apps python3 libfreetype-dev fonts-dejavu-core librsvg2-bin libssl-dev
    xfonts-base)  # Xvfb's fonts for SDL's message boxes (a desktop's X server has its own)
fi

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
if [ "$mode" = run ]; then
  cmake --build "$build" -j "$jobs" --target brasswick assetpack
  exec "$build/bin/brasswick"
fi
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" ${TARGETS:+--target $TARGETS}
[ "$mode" = build ] && exit 0

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
log=$(mktemp)
status=0
# The timeout stops a hung test; a busy machine stretches it (by the runnable tasks a processor, up
# to three times), so that a slow test is not taken for a hung one.
timeout=$(awk -v load="$(cut -d ' ' -f 1 /proc/loadavg)" -v cores="$(nproc)" -v quiet="${TEST_TIMEOUT:-300}" \
  'BEGIN { s = load / cores; print quiet * int(s < 1 ? 1 : s > 3 ? 3 : s + 0.999) }')
ctest --test-dir "$build" -j "$jobs" ${TEST_LABELS:+-L "$TEST_LABELS"} ${TEST_SKIP_LABELS:+-LE "$TEST_SKIP_LABELS"} \
  --output-on-failure --timeout "$timeout" 2>&1 |
  tee "$log" || status=$?
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
# CTest counts a test that skipped itself among the passed, and leaves a disabled one out of its
# total; both are listed under "The following tests did not run:".
skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log" || true)
disabled=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Disabled\)$' "$log" || true)
rm -f "$log"
if [ -z "$summary" ]; then
  echo "0 passed, 1 failed, 0 skipped"
  exit 1
fi
failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$summary")
echo "$((total - failed - skipped)) passed, $failed failed, $((skipped + disabled)) skipped"
[ "$status" -eq 0 ] && [ "$failed" -eq 0 ]
