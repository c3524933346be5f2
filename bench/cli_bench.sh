#!/usr/bin/env bash
# The whole veskaro-cli against find | sort on generated trees, and its comparison against
# comm, side by side in one run:
#   bash bench/cli_bench.sh [SIZE...]        (default sizes: 200000 1000000 files)
# Environment: BENCH_DIR (work folder, default /tmp/veskaro-bench), BUILD_DIR (default
# build-bench), RUNS (timed runs per program, best taken; default 3).
# Prints, per size: seconds of both, the time ratio (target <= 0.75), the peak memory per entry
# (target <= 100 bytes), and the comparison's seconds against LC_ALL=C comm -3.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=${BENCH_DIR:-/tmp/veskaro-bench}
build=${BUILD_DIR:-$here/build-bench}
runs=${RUNS:-3}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(200000 1000000)

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKARO_TESTS=OFF -DVESKARO_BENCH=ON >/dev/null
cmake --build "$build" --target veskaro-cli make_tree -j "$(nproc)" >/dev/null
cli=$build/veskaro-cli
make_tree=$(find "$build" -name make_tree -type f -perm -u+x | head -1)

mkdir -p "$work"
timed() {  # timed OUTFILE CMD... : best "seconds peak_kb" of $runs runs into OUTFILE
  local out=$1 best="" line
  shift
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" || true
    line=$(tail -1 "$work/time.txt")
    if [ -z "$best" ] || awk -v a="${line% *}" -v b="${best% *}" 'BEGIN{exit !(a<b)}'; then best=$line; fi
  done
  echo "$best" >"$out"
}

printf '%-9s %-10s %9s %9s %7s %11s %11s | %9s %9s %7s\n' files entries cli_s find_s ratio cli_peak B/entry \
  cmp_s comm_s ratio
for n in "${sizes[@]}"; do
  tree=$work/tree_$n
  folders=$((n / 50))
  [ -d "$tree" ] || "$make_tree" "$tree" "$n" "$folders" >/dev/null
  out=$work/out_$n/
  mkdir -p "$out"
  rm -f "$out"*.csv
  printf '[OutFile]\r\niOutFolderRadio=1078\r\nsOutputFolder=%s\r\n' "$out" >"$work/bench.ini"

  # Warm the caches once for both programs.
  find "$tree" -printf '%h,%f,%s,%T@\n' >/dev/null
  timed "$work/cli.t" "$cli" --ini "$work/bench.ini" "$tree"
  timed "$work/find.t" sh -c "find '$tree' -printf '%h,%f,%s,%T@\n' | LC_ALL=C sort > '$work/find.out'"
  read -r cli_s cli_kb <"$work/cli.t"
  read -r find_s _ <"$work/find.t"
  entries=$(("$(wc -l <"$work/find.out")"))

  # Two list files of the tree, the second after some changes, compared both ways.
  "$cli" --ini "$work/bench.ini" "$tree" >/dev/null
  mv "$out/Kelmora.csv" "$work/old_$n.csv"
  first_folder=$(find "$tree" -mindepth 1 -maxdepth 1 -type d | sort | head -1)
  touch "$first_folder/bench_added.txt"
  "$cli" --ini "$work/bench.ini" "$tree" >/dev/null
  rm -f "$first_folder/bench_added.txt"
  timed "$work/cmp.t" "$cli" --compare "$work/old_$n.csv" "$out/Kelmora.csv" "$work/diff_$n.csv"
  timed "$work/comm.t" sh -c "LC_ALL=C comm -3 '$work/old_$n.csv' '$out/Kelmora.csv' > '$work/comm.out'"
  read -r cmp_s _ <"$work/cmp.t"
  read -r comm_s _ <"$work/comm.t"

  awk -v n="$n" -v e="$entries" -v c="$cli_s" -v f="$find_s" -v kb="$cli_kb" -v d="$cmp_s" -v m="$comm_s" 'BEGIN {
    printf "%-9d %-10d %9.2f %9.2f %7.2f %9d kB %11.1f | %9.2f %9.2f %7.2f\n",
           n, e, c, f, (f > 0 ? c / f : 0), kb, kb * 1024 / e, d, m, (m > 0 ? d / m : 0) }'
done
