#!/usr/bin/env bash
# Builds Release with the benchmarks, makes the generated databases once, runs every
# bench/bench_* binary with repetitions and random interleaving, the start-up timing
# (bench_startup.sh) and the peak memory of backup and restore, and prints one table:
# operation, size, program, floor, ratio median [min..max], goal.
#
# Naming convention (every benchmark that is to appear in the table follows it):
#   BM_<op>_program/<size>   times the program's real code path
#   BM_<op>_floor/<size>     times the same work done in bare SQLite/Qt, in the same binary
# <op> is lower_snake_case (week_fill, statistics, grid_fill, backup, restore, ...); <size> is
# free text without "/" (10y-50b, 20000x5, 100k, ...); Google Benchmark's own suffixes
# (/iterations:3 ...) may follow. The script pairs the two by <op> and
# <size> from the JSON output; a ratio is program / floor of the same repetition, and the table
# shows the median ratio with the smallest and largest of the repetitions, beside the median
# times. Benchmarks that do not follow the convention run and are left out of the table.
# Start-up (start_up/<blocks>) comes from bench_startup.sh, whole processes, program and floor
# alternating, as many pairs as repetitions. Peak memory (peak_rss/backup, peak_rss/restore) is
# the largest resident size of `bench_backup_restore --peak=backup|restore|floor-backup|
# floor-restore` measured from outside with /usr/bin/time (three runs each, after one
# `--peak=files` that makes the data), data in $QINGHE_BENCH_DIR.
# Databases come from bench/bench_data.* into build/bench-data ($QINGHE_BENCH_DATA).
#
# Usage: bench/ratios.sh [repetitions (default 9)] [--no-startup] [--no-peak]
#        [extra benchmark flags, e.g. --benchmark_filter=week_fill]
# JOBS sets the build's parallel jobs (default 4). Start-up needs Xvfb (and openbox) or a DISPLAY,
# and the sqlite3 shell; peak memory uses /usr/bin/time (package time) when it is there.
# Every operation with a goal has a row: "skipped" when a flag or filter left it out, "not run"
# (a missed goal) when its benchmark is absent or failed. The exit status is 1 on a failed
# benchmark, not on a missed goal.
# The JSON and logs of each program stay in build/release/bench-results/.
set -euo pipefail
cd "$(dirname "$0")/.."
reps=9
startup=1
peak=1
flags=()
for a in "$@"; do
  case "$a" in
    --no-startup) startup=0 ;;
    --no-peak) peak=0 ;;
    [0-9]*) reps="$a" ;;
    *) flags+=("$a") ;;
  esac
done
build=build/release
export QINGHE_BENCH_DATA="${QINGHE_BENCH_DATA:-$PWD/build/bench-data}"
export QINGHE_BENCH_DIR="${QINGHE_BENCH_DIR:-$QINGHE_BENCH_DATA/backup-restore}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQINGHE_BENCH=ON -DQINGHE_TESTS=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-4}" >/dev/null
"$build/bench/generate_bench_data" >/dev/null

out="$build/bench-results"
rm -rf "$out"
mkdir -p "$out"
for bin in "$build"/bench/bench_*; do
  [ -x "$bin" ] && [ -f "$bin" ] || continue
  name="$(basename "$bin")"
  echo "running $name ..." >&2
  "$bin" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
    --benchmark_out="$out/$name.json" --benchmark_out_format=json "${flags[@]}" >"$out/$name.log" 2>&1 ||
    grep -q "Failed to match any benchmarks" "$out/$name.log" ||  # a filter that leaves none
    echo "  $name failed, see $out/$name.log" >&2
done

# Peak resident memory in KiB of one run, or nothing when the run failed.
peak_kib() {
  local f="$out/peak.tmp"
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -o "$f" -f %M "$@" >>"$out/peak.log" 2>&1 || return 0
    tail -n 1 "$f"
  else
    python3 -c 'import resource, subprocess, sys
if subprocess.call(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) == 0:
    print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
  fi
}
: >"$out/peak.txt"
if [ "$peak" = 1 ] && [ -x "$build/bench/bench_backup_restore" ]; then
  echo "measuring peak memory of backup and restore ..." >&2
  mkdir -p "$QINGHE_BENCH_DIR"
  # The data and both files are made once, so that no measured run includes making them.
  "$build/bench/bench_backup_restore" --peak=files >>"$out/peak.log" 2>&1 || true
  for i in $(seq 1 3); do
    for mode in backup floor-backup restore floor-restore; do
      kib="$(peak_kib "$build/bench/bench_backup_restore" --peak="$mode")"
      [ -n "$kib" ] && echo "$mode $kib" >>"$out/peak.txt"
    done
  done
fi

: >"$out/startup.txt"
if [ "$startup" = 1 ]; then
  echo "running bench_startup.sh ..." >&2
  STARTUP_OUT="$PWD/$out/startup.txt" PAIRS="$reps" bash bench/bench_startup.sh >"$out/startup.log" 2>&1 ||
    echo "  bench_startup.sh failed, see $out/startup.log" >&2
fi

filtered=0
for a in "${flags[@]}"; do case "$a" in --benchmark_filter=*) filtered=1 ;; esac; done
python3 - "$out" "$reps" "$startup" "$peak" "$filtered" <<'PY'
import glob, json, os, re, statistics, sys
from collections import defaultdict

out = sys.argv[1]
ran_startup, ran_peak, filtered = (sys.argv[i] == "1" for i in (3, 4, 5))
runs = defaultdict(lambda: defaultdict(dict))  # (op, size) -> side -> repetition -> value
errors = []
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
for path in sorted(glob.glob(out + "/*.json")):
    if os.path.getsize(path) == 0:  # no benchmark of this program was selected
        continue
    try:
        data = json.load(open(path))
    except ValueError:
        errors.append(f"{path}: no JSON")
        continue
    for b in data.get("benchmarks", []):
        if b.get("run_type") != "iteration":
            continue
        m = re.fullmatch(r"BM_(\w+)_(program|floor)/([^/]+)(?:/(?:iterations|min_time|repeats|threads):[^/]+)*", b.get("run_name", b["name"]))
        if not m:
            continue
        op, side, size = m.groups()
        if b.get("error_occurred"):
            errors.append(f"{b['name']}: {b.get('error_message', 'error')}")
            continue
        runs[(op, size)][side][b.get("repetition_index", 0)] = b["real_time"] * scale[b["time_unit"]]

for i, line in enumerate(open(out + "/startup.txt")):
    blocks, p, f = line.split()
    runs[("start_up", blocks)]["program"][i] = float(p) * 1e-3
    runs[("start_up", blocks)]["floor"][i] = float(f) * 1e-3

peaks = defaultdict(list)  # mode -> KiB of each run
for line in open(out + "/peak.txt"):
    mode, kib = line.split()
    peaks[mode].append(int(kib))

# The goals: a ratio at most this, by operation (and size where they differ).
goals = {"week_fill": 1.5, "backup": 1.5, "restore": 1.3, "statistics": 1.2, "grid_fill": 1.2,
         ("start_up", "50"): 1.3, ("start_up", "500"): 1.5}
order = ["week_fill", "backup", "restore", "statistics", "start_up", "grid_fill"]

def ms(x):
    return f"{x * 1e3:.3f} ms"

def size_key(size):
    units = {"m": 1, "y": 12}
    m = re.match(r"(\d+)([my])-(\d+)b$", size)
    if m:
        return (int(m.group(3)), int(m.group(1)) * units[m.group(2)])
    m = re.match(r"(\d+)", size)
    return (int(m.group(1)) if m else 0, 0)

def op_key(key):
    op, size = key
    return (order.index(op) if op in order else len(order), op, size_key(size))

rows = [("operation", "size", "program", "floor", "ratio median [min..max]", "goal")]
missed = 0
for (op, size) in sorted(runs, key=op_key):
    sides = runs[(op, size)]
    prog, floor = sides.get("program", {}), sides.get("floor", {})
    reps = sorted(set(prog) & set(floor))
    goal = goals.get((op, size), goals.get(op))
    if not reps:
        rows.append((op, size, "-", "-", "unpaired", ""))
        continue
    ratios = [prog[r] / floor[r] for r in reps]
    med = statistics.median(ratios)
    verdict = ""
    if goal is not None:
        verdict = f"<= {goal:.2f} " + ("met" if med <= goal else "MISSED")
        missed += med > goal
    rows.append((op, size, ms(statistics.median(prog[r] for r in reps)),
                 ms(statistics.median(floor[r] for r in reps)),
                 f"{med:.2f} [{min(ratios):.2f}..{max(ratios):.2f}] n={len(reps)}", verdict))

# Every operation of the goals gets a row, so that one that did not run shows as missing.
expected = [("week_fill", "10y-50b"), ("week_fill", "10y-500b"), ("backup", "100k"),
            ("restore", "100k"), ("statistics", "10y-50b"), ("start_up", "50"), ("start_up", "500"),
            ("grid_fill", "20000x5")]

def absent(op, size, ran):
    global missed
    if not ran:
        return "skipped", ""
    missed += 1
    return "not run", "MISSED"

for op, size in expected:
    if (op, size) not in runs:
        why, verdict = absent(op, size, ran_startup if op == "start_up" else not filtered)
        if why == "not run" and op != "start_up":
            why = f"not run (no BM_{op}_program/{size})"
        rows.append((op, size, "-", "-", why, verdict))
rows[1:] = sorted(rows[1:], key=lambda r: op_key((r[0], r[1])))

def mib(kibs):
    return f"{statistics.median(kibs) / 1024:.0f} MiB [{min(kibs) / 1024:.0f}..{max(kibs) / 1024:.0f}]"

for mode in ("backup", "restore"):
    prog, floor = peaks.get(mode), peaks.get("floor-" + mode)
    if not prog and not floor:
        rows.append(("peak_rss", mode + "/100k", "-", "-", *absent("peak_rss", mode, ran_peak)))
        continue
    verdict = ""
    if prog:
        over = statistics.median(prog) / 1024 > 100
        missed += over
        verdict = "<= 100 MiB " + ("MISSED" if over else "met")
    rows.append(("peak_rss", mode + "/100k", mib(prog) if prog else "-", mib(floor) if floor else "-",
                 f"n={len(prog or floor)}", verdict))

width = [max(len(r[i]) for r in rows) for i in range(6)]
for r in rows:
    print("  ".join(c.ljust(w) for c, w in zip(r, width)).rstrip())
print(f"({sys.argv[2]} repetitions; start-up pairs alternate whole processes; "
      f"{missed} goal(s) missed)")
for e in errors:
    print("ERROR", e)
sys.exit(1 if errors else 0)
PY
