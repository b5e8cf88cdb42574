#!/usr/bin/env bash
# Start-up to the first painted, filled week, whole process, against a bare Qt floor
# (startup_floor: the same file opened, one window of the same size with a QTableView of as
# many empty cells). Ten years of plans, one in every block of every day; 50 and 500 blocks.
# Program and floor alternate run by run; prints medians [min..max] of each and of the ratio.
#   bench/bench_startup.sh            (PAIRS=9, SIZES="50 500"; a DISPLAY, or Xvfb is started)
# With STARTUP_OUT=<file>, each pair is also appended there as "<blocks> <program ms> <floor ms>"
# (bench/ratios.sh folds them into its table).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
pairs="${PAIRS:-9}"
sizes="${SIZES:-50 500}"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQINGHE_TESTS=OFF >/dev/null
cmake --build "$build" --target qinghe startup_floor >/dev/null
work="$(mktemp -d)"
started_x=()
cleanup() {
    for pid in "${started_x[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    export DISPLAY=":${BENCH_DISPLAY:-97}"
    Xvfb "$DISPLAY" -screen 0 1280x1024x24 >/dev/null 2>&1 & started_x+=($!)
    sleep 1
    if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & started_x+=($!); sleep 1; fi
fi
export QT_QPA_PLATFORM=xcb

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# Both in a subshell of their own that enters the data folder, so that neither pays for a fork
# the other does not.
run_program() { (cd "$1" && QINGHE_QUIT_AFTER_FIRST_PAINT=1 ./qinghe >/dev/null 2>&1); }
run_floor() { (cd "$1" && "$build/bench/startup_floor" PD.mdb >/dev/null 2>&1); }
timed() { local t0; t0=$(now_ms); "$@" || { echo "failed: $*" >&2; exit 1; }; echo $(( $(now_ms) - t0 )); }
# median [min..max] of the numbers on stdin
stats() { sort -g | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2;
    printf "%s [%s..%s]", m, v[1], v[NR]}'; }

printf "%-8s %-26s %-26s %s\n" blocks "program ms" "floor ms" "ratio"
for blocks in $sizes; do
    dir="$work/b$blocks"
    cmake --install "$build" --prefix "$dir" >/dev/null
    bash "$root/bench/make_startup_data.sh" "$root/src/store/schema.sql" "$dir/PD.mdb" "$blocks"
    run_program "$dir"; run_floor "$dir"  # warm the page cache
    : >"$work/p" ; : >"$work/f"; : >"$work/r"
    for i in $(seq 1 "$pairs"); do
        if [ $((i % 2)) -eq 1 ]; then
            p=$(timed run_program "$dir"); f=$(timed run_floor "$dir")
        else
            f=$(timed run_floor "$dir"); p=$(timed run_program "$dir")
        fi
        echo "$p" >>"$work/p"; echo "$f" >>"$work/f"
        if [ -n "${STARTUP_OUT:-}" ]; then echo "$blocks $p $f" >>"$STARTUP_OUT"; fi
        awk -v p="$p" -v f="$f" 'BEGIN {printf "%.2f\n", p / f}' >>"$work/r"
    done
    printf "%-8s %-26s %-26s %s\n" "$blocks" "$(stats <"$work/p")" "$(stats <"$work/f")" \
        "$(stats <"$work/r")"
done
echo "($pairs pairs each, program and floor alternating; DISPLAY=$DISPLAY)"
