#!/bin/sh
# Runs every benchmark script under build/bin/luarun and under Debian's lua5.1 and prints, per
# script, the CPU time of each and their ratio (ours / reference), then the peak resident memory
# each needs above an empty script's and their ratio; last the geometric mean of the time ratios,
# the memory of a fresh state with the libraries open, and the time of compiling alone
# (compile/run.sh). Each figure is the best of three runs, since other load on the machine only
# ever adds to it; the machine's load is printed beside the figures.
# Target: where lua5.1 needs more than 1 MB above its empty script, ours needs at most as much.
# Usage: bench/lua/run.sh [path/to/luarun]
set -e
here=$(cd "$(dirname "$0")" && pwd)
ours=${1:-$here/../../build/bin/luarun}
ref=$(command -v lua5.1) || { echo "lua5.1 is not installed (apt-get install lua5.1)"; exit 1; }
[ -x "$ours" ] || { echo "no luarun at $ours"; exit 1; }

measure=$(mktemp)
empty=$(mktemp)
# "seconds kilobytes": the least CPU time (user + system) and the least peak resident size of
# three runs.
best() {
  for _ in 1 2 3; do
    /usr/bin/time -f "%U %S %M" -o "$measure" "$@" > /dev/null
    cat "$measure"
  done | awk 'NR == 1 || $1 + $2 < t { t = $1 + $2 } NR == 1 || $3 < m { m = $3 } END { print t, m }'
}
field() { echo "$1" | cut -d ' ' -f "$2"; }
load() { uptime | sed 's/.*load/load/'; }

echo "machine $(load)"
base1=$(field "$(best "$ours" "$empty")" 2)
base2=$(field "$(best "$ref" "$empty")" 2)
printf "%-12s %8s %8s %6s   %10s %10s %6s\n" script "ours s" "lua5.1 s" ratio "ours MB" "lua5.1 MB" ratio
logsum=0
count=0
for script in "$here"/*.lua; do
  name=$(basename "$script" .lua)
  r1=$(best "$ours" "$script")
  r2=$(best "$ref" "$script")
  t1=$(field "$r1" 1)
  t2=$(field "$r2" 1)
  ratio=$(echo "$t1 / $t2" | bc -l)
  logsum=$(echo "$logsum + l($ratio)" | bc -l)
  count=$((count + 1))
  m1=$(echo "($(field "$r1" 2) - $base1) / 1024" | bc -l)
  m2=$(echo "($(field "$r2" 2) - $base2) / 1024" | bc -l)
  # Below a megabyte the figures are mostly where each process happens to start.
  mratio=$(echo "if ($m2 > 1) $m1 / $m2 else -1" | bc -l)
  if [ "$(echo "$mratio < 0" | bc -l)" = 1 ]; then mratio=-; else mratio=$(printf "%.3f" "$mratio"); fi
  printf "%-12s %8.3f %8.3f %6.3f   %10.2f %10.2f %6s\n" "$name" "$t1" "$t2" "$ratio" "$m1" "$m2" "$mratio"
done
printf "geometric mean of the time ratios: %.3f\n" "$(echo "e($logsum / $count)" | bc -l)"
echo "memory above an empty script (peak resident size), target: ratio at most 1.000 where lua5.1 needs over 1 MB"
echo "machine $(load)"

echo "print(gcinfo())" > "$empty"
printf "fresh state, kilobytes in use: ours %s, lua5.1 %s\n" "$("$ours" "$empty")" "$("$ref" "$empty")"
rm -f "$empty" "$measure"

sh "$here/compile/run.sh" "$ours"
