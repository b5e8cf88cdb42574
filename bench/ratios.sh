#!/usr/bin/env bash
# Builds Release with the benchmarks, makes the generated databases once, runs every
# bench/bench_* binary with repetitions and random interleaving, and prints one table:
# operation, size, program, floor, ratio median [min..max].
#
# Naming convention (every benchmark that is to appear in the table follows it):
#   BM_<op>_program/<size>   times the program's real code path
#   BM_<op>_floor/<size>     times the same work done in bare SQLite/Qt, in the same binary
# <op> is lower_snake_case (week_fill, statistics, grid_fill, backup, restore, start_up, ...);
# <size> is free text without "/" (10y-50b, 20000x5, 100k, ...). The script pairs the two by
# <op> and <size> from the JSON output; a ratio is program / floor of the same repetition, and
# the table shows the median ratio with the smallest and largest of the repetitions, beside
# the median times. Benchmarks that do not follow the convention run and are left out of the
# table. Databases come from bench/bench_data.* into build/bench-data ($QINGHE_BENCH_DATA).
#
# Usage: bench/ratios.sh [repetitions (default 9)] [extra benchmark flags, e.g.
#        --benchmark_filter=week_fill]; JOBS sets the build's parallel jobs (default 4).
# The JSON of each program stays in build/release/bench-results/.
set -euo pipefail
cd "$(dirname "$0")/.."
reps="${1:-9}"
shift || true
build=build/release
export QINGHE_BENCH_DATA="${QINGHE_BENCH_DATA:-$PWD/build/bench-data}"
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
    --benchmark_out="$out/$name.json" --benchmark_out_format=json "$@" >"$out/$name.log" 2>&1 ||
    grep -q "Failed to match any benchmarks" "$out/$name.log" ||  # a filter that leaves none
    echo "  $name failed, see $out/$name.log" >&2
done

python3 - "$out" <<'PY'
import glob, json, os, re, statistics, sys
from collections import defaultdict

runs = defaultdict(lambda: defaultdict(dict))  # (op, size) -> side -> repetition -> seconds
errors = []
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
for path in sorted(glob.glob(sys.argv[1] + "/*.json")):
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
        m = re.fullmatch(r"BM_(\w+)_(program|floor)/([^/]+)", b.get("run_name", b["name"]))
        if not m:
            continue
        op, side, size = m.groups()
        if b.get("error_occurred"):
            errors.append(f"{b['name']}: {b.get('error_message', 'error')}")
            continue
        runs[(op, size)][side][b.get("repetition_index", 0)] = b["real_time"] * scale[b["time_unit"]]

def ms(x):
    return f"{x * 1e3:.3f} ms"

rows = [("operation", "size", "program", "floor", "ratio median [min..max]")]
for (op, size), sides in sorted(runs.items()):
    prog, floor = sides.get("program", {}), sides.get("floor", {})
    reps = sorted(set(prog) & set(floor))
    if not reps:
        rows.append((op, size, "-", "-", "unpaired"))
        continue
    ratios = [prog[r] / floor[r] for r in reps]
    rows.append((op, size, ms(statistics.median(prog[r] for r in reps)),
                 ms(statistics.median(floor[r] for r in reps)),
                 f"{statistics.median(ratios):.2f} [{min(ratios):.2f}..{max(ratios):.2f}] n={len(reps)}"))
width = [max(len(r[i]) for r in rows) for i in range(5)]
for r in rows:
    print("  ".join(c.ljust(w) for c, w in zip(r, width)).rstrip())
for e in errors:
    print("ERROR", e)
sys.exit(1 if errors else 0)
PY
