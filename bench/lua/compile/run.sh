#!/bin/sh
# Times compiling, without running, the two chunks compile.lua builds (a 20,000-line program and a
# 70,000-entry table constructor) under build/bin/luarun and under Debian's lua5.1, and prints the
# ratio (ours / reference). The time to build the text is measured apart and taken off; each
# figure is the best of three runs, since other load on the machine only ever adds time.
# Usage: bench/lua/compile/run.sh [path/to/luarun] [loads]
set -e
here=$(cd "$(dirname "$0")" && pwd)
ours=${1:-$here/../../../build/bin/luarun}
loads=${2:-10}
ref=$(command -v lua5.1) || { echo "lua5.1 is not installed (apt-get install lua5.1)"; exit 1; }
[ -x "$ours" ] || { echo "no luarun at $ours"; exit 1; }

timing=$(mktemp)
setting=$(mktemp)
# CPU seconds (user + system) of one run.
seconds() {
  /usr/bin/time -f "%U %S" -o "$timing" "$@" > /dev/null
  awk '{ print $1 + $2 }' "$timing"
}
best() {
  for _ in 1 2 3; do "$@"; done | sort -n | head -n 1
}
ours_run() {
  echo "LOADS = $1" > "$setting"
  seconds "$ours" "$setting" "$here/compile.lua"
}
ref_run() { seconds "$ref" -e "LOADS = $1" "$here/compile.lua"; }

t1=$(echo "$(best ours_run "$loads") - $(best ours_run 0)" | bc -l)
t2=$(echo "$(best ref_run "$loads") - $(best ref_run 0)" | bc -l)
printf "%-14s %9s %9s %7s\n" compile ours lua5.1 ratio
printf "%-14s %9.3f %9.3f %7.3f\n" "x$loads" "$t1" "$t2" "$(echo "$t1 / $t2" | bc -l)"
rm -f "$timing" "$setting"
