#!/usr/bin/env bash
# Every run of the game in a real X window (Xvfb, no window manager), in two lanes side by side:
# the game played by sight at a person's pace, some twenty minutes of real time, in one; the drawing tests and every
# other end-to-end run, one after the other, in the second. Each lane writes its own log in
# BUILD/e2e-logs; the last lines say which runs failed, and the exit code is non-zero if any did.
#   tests/e2e/run.sh [BUILD]      (default build)
set -uo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
program=$build/bin/brasswick
logs=$build/e2e-logs
rm -rf "$logs"
mkdir -p "$logs"

# The exit code of a run whose new window got no event from the first pointer move onto it
# (POINTER_NOT_SEEN in tests/e2e/xgame.py).
pointer_not_seen=75

# One run on a screen of the given size; its name and time, or its failure, end its output. The
# limit stops a hung run: a busy machine stretches it, as it stretches the runs' own waits (by the
# runnable tasks a processor, up to three times).
run() {
  local name=$1 size=$2 limit=$3
  shift 3
  local start=$SECONDS status=0 stretch
  stretch=$(awk -v load="$(cut -d ' ' -f 1 /proc/loadavg)" -v cores="$(nproc)" \
    'BEGIN { s = load / cores; print int(s < 1 ? 1 : s > 3 ? 3 : s + 0.999) }')
  xvfb-run -a -n "$first_server" -s "-screen 0 ${size}x24" timeout "$((limit * stretch))" "$@" || status=$?
  if [ $status -eq 0 ]; then
    echo "== $name: passed in $((SECONDS - start)) s"
  elif [ $status -eq $pointer_not_seen ]; then
    echo "== $name: the window got no event from the first pointer move onto it, after $((SECONDS - start)) s"
  else
    echo "== $name: FAILED after $((SECONDS - start)) s (exit $status)"
  fi
  return $status
}

# Once more only for the one cause recognised as Xvfb's, said out loud: without a window manager it
# now and then delivers no event for the first pointer move onto a new window. Any other failure
# stands.
run_retry_pointer() {
  local status=0
  run "$@" || status=$?
  [ $status -eq $pointer_not_seen ] || return $status
  echo "-- $1: Xvfb sent the new window no pointer event (exit $pointer_not_seen); running it again"
  run "$@"
}

# Each lane looks for a free X server number from its own first one, so that two servers starting
# at the same moment cannot both take one number.
sighted_lane() {
  local first_server=200
  # Played once: a click that did not take is seen and made again inside the run.
  run "the game played by sight at a person's pace" 1280x1024 1320 python3 tests/e2e/sightedgame.py "$program" \
    "$build/e2e-sighted-data" "$build/e2e-shots/sighted"
}

other_lane() {
  local first_server=100 failed=0
  run "the drawing tests" 1280x1024 300 "$build/bin/test_engine_gfx" || failed=1
  run "the display tests" 1280x1024 300 "$build/bin/test_engine_graphics" || failed=1
  run_retry_pointer "the first screens" 1280x1024 120 python3 tests/e2e/firstscreen.py "$program" || failed=1
  for size in 1024x768 1920x1080; do
    run_retry_pointer "full screen at $size" "$size" 120 python3 tests/e2e/fullscreen.py "$program" || failed=1
  done
  run_retry_pointer "the whole game" 1280x1024 300 python3 tests/e2e/wholegame.py "$program" || failed=1
  run_retry_pointer "signals and damaged data" 1280x1024 300 python3 tests/e2e/damage.py "$program" || failed=1
  run_retry_pointer "every screen" 1280x1024 300 python3 tests/e2e/screencheck.py "$program" || failed=1
  run_retry_pointer "frames shown" 1280x1024 180 python3 tests/e2e/frames.py "$program" "$build/e2e-shots/frames" || failed=1
  run_retry_pointer "a game hosted by a page" 1280x1024 420 python3 tests/e2e/hosted.py "$program" "$build/e2e-shots/hosted" || failed=1
  run_retry_pointer "event sounds over the music" 1280x1024 900 python3 tests/e2e/eventsounds.py "$program" \
    "$build/e2e-shots/eventsounds" || failed=1
  return $failed
}

sighted_lane > "$logs/sighted.log" 2>&1 &
sighted=$!
other_lane > "$logs/others.log" 2>&1
others=$?
wait $sighted
sighted=$?

for log in "$logs"/others.log "$logs"/sighted.log; do
  echo "---- $log"
  cat "$log"
done
echo "---- end-to-end runs:"
grep -h '^== ' "$logs"/others.log "$logs"/sighted.log
[ $others -eq 0 ] && [ $sighted -eq 0 ]
