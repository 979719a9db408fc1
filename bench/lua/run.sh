#!/bin/sh
# Runs every benchmark script under build/bin/luarun and under Debian's lua5.1, prints the time
# ratio per script (ours / reference) and their geometric mean, then compares the memory of a
# fresh state with the libraries open, and last times compiling alone (compile/run.sh).
# Usage: bench/lua/run.sh [path/to/luarun]
set -e
here=$(cd "$(dirname "$0")" && pwd)
ours=${1:-$here/../../build/bin/luarun}
ref=$(command -v lua5.1) || { echo "lua5.1 is not installed (apt-get install lua5.1)"; exit 1; }
[ -x "$ours" ] || { echo "no luarun at $ours"; exit 1; }

# CPU seconds (user + system) of one run, so that other load on the machine matters less.
seconds() {
  /usr/bin/time -f "%U %S" -o "$timing" "$@" > /dev/null
  awk '{ print $1 + $2 }' "$timing"
}
timing=$(mktemp)

printf "%-14s %9s %9s %7s\n" script ours lua5.1 ratio
logsum=0
count=0
for script in "$here"/*.lua; do
  name=$(basename "$script" .lua)
  t1=$(seconds "$ours" "$script")
  t2=$(seconds "$ref" "$script")
  ratio=$(echo "$t1 / $t2" | bc -l)
  logsum=$(echo "$logsum + l($ratio)" | bc -l)
  count=$((count + 1))
  printf "%-14s %9.3f %9.3f %7.3f\n" "$name" "$t1" "$t2" "$ratio"
done
printf "geometric mean of the ratios: %.3f\n" "$(echo "e($logsum / $count)" | bc -l)"

mem=$(mktemp)
echo "print(gcinfo())" > "$mem"
printf "fresh state, kilobytes in use: ours %s, lua5.1 %s\n" "$("$ours" "$mem")" "$("$ref" "$mem")"
rm -f "$mem" "$timing"

sh "$here/compile/run.sh" "$ours"
