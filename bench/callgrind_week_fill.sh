#!/usr/bin/env bash
# Instructions per week fill, the main window's against its floor, counted by callgrind: unlike
# wall time they repeat to a fraction of a percent on a busy machine. Runs bench_week_fill once
# per side and size under callgrind and divides the instructions spent in the fills the
# benchmark loop made (Form0::FillWeek called from the program's loop, FloorFill::Fill from
# the floor's) by their number. Needs valgrind; builds Release like ratios.sh.
#   bench/callgrind_week_fill.sh [sizes (default "10y-50b 10y-500b")]
set -euo pipefail
cd "$(dirname "$0")/.."
sizes="${1:-10y-50b 10y-500b}"
build=build/release
export QINGHE_BENCH_DATA="${QINGHE_BENCH_DATA:-$PWD/build/bench-data}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQINGHE_BENCH=ON -DQINGHE_TESTS=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-4}" --target bench_week_fill generate_bench_data >/dev/null
"$build/bench/generate_bench_data" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Instructions per call of <callee> made from <caller>, from a callgrind output file.
per_call() {
  callgrind_annotate --inclusive=yes --tree=caller --threshold=100 "$1" 2>/dev/null | python3 -c '
import re, sys
callee, caller = sys.argv[1], sys.argv[2]
lines = sys.stdin.read().splitlines()
for i, line in enumerate(lines):
    if "*  " in line and callee in line:
        j = i - 1
        while j >= 0 and lines[j].strip():  # the callers listed above the function
            m = re.match(r"\s*([\d,]+) .*<.*" + re.escape(caller) + r".*\((\d[\d,]*)x\)", lines[j])
            if m:
                print(int(m.group(1).replace(",", "")) // int(m.group(2).replace(",", "")))
                sys.exit(0)
            j -= 1
sys.exit(1)' "$2" "$3"
}

printf "%-10s %-16s %-16s %s\n" size "program Ir/fill" "floor Ir/fill" ratio
for size in $sizes; do
  for side in program floor; do
    valgrind --tool=callgrind --callgrind-out-file="$work/$side.out" "$build/bench/bench_week_fill" \
      --benchmark_filter="^BM_week_fill_$side/$size\$" --benchmark_min_time=0.05 >/dev/null 2>&1
  done
  p=$(per_call "$work/program.out" "Form0::FillWeek()" "Program(")
  f=$(per_call "$work/floor.out" "FloorFill::Fill(" "Floor(")
  printf "%-10s %-16s %-16s %s\n" "$size" "$p" "$f" "$(python3 -c "print(f'{$p / $f:.3f}')")"
done
