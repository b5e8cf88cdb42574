#!/usr/bin/env bash
# Builds the fuzz targets with clang (build/fuzz) and runs each for the given number of seconds,
# all at once, then prints per target: runs, crashes and wrong accepts.
#   fuzz/run.sh <seconds> [target ...]     targets: gridfile weekpzt skin restore
#   fuzz/run.sh replay [target ...]        runs the kept inputs of fuzz/crashes/ once each and
#                                          says which still fail
# Seeds are written by the program itself into build/fuzz/seeds/<target>/; what the fuzzer finds
# beyond them goes into build/fuzz/corpus/<target>/. Failing inputs are kept in
# fuzz/crashes/<target>/ with a log (<input>.log): crash-, oom- and timeout- inputs ended the
# process (libFuzzer then starts again for the time left); wrong-<kind>- inputs were accepted
# against the target's oracle (up to three of each kind; every one is counted and fuzzing goes
# on). A single allocation over 64 MB counts as out of memory and an input taking over 3 s as too
# slow: the inputs are a few KB.
set -u
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:?usage: fuzz/run.sh <seconds>|replay [target ...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(gridfile weekpzt skin restore)
build=$root/build/fuzz

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQINGHE_FUZZ=ON -DQINGHE_TESTS=OFF -DQINGHE_BENCH=OFF >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j4 --target fuzz_make_seeds $(printf 'fuzz_%s ' "${targets[@]}") ||
    exit 1

export QT_QPA_PLATFORM=offscreen
# Qt keeps caches for the life of the process; leaks are not what these targets look for.
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1

if [ "$seconds" = replay ]; then
    status=0
    for t in "${targets[@]}"; do
        for unit in "$root"/fuzz/crashes/"$t"/*; do
            [ -f "$unit" ] && [ "${unit%.log}" = "$unit" ] || continue
            : >"$build/replay.wrong"
            if QINGHE_FUZZ_STATS=$build/replay.wrong "$build/fuzz/fuzz_$t" -timeout=3 \
                -rss_limit_mb=2048 -malloc_limit_mb=64 "$unit" >"$build/replay.log" 2>&1 &&
                [ ! -s "$build/replay.wrong" ]; then
                echo "$t: passes now: ${unit#$root/}"
            else
                status=1
                echo "$t: still fails: ${unit#$root/}"
                grep -m1 -E 'qinghe-fuzz: wrong accept|ERROR: |runtime error' "$build/replay.log" | sed 's/^/    /'
            fi
        done
    done
    exit $status
fi

"$build/fuzz/fuzz_make_seeds" "$build/seeds" || { echo "writing the seeds failed"; exit 1; }

# One target: libFuzzer again after every failure until the time is used up.
run_target() {
    local t=$1 corpus=$build/corpus/$1 kept=$root/fuzz/crashes/$1 logs=$build/logs/$1
    mkdir -p "$corpus" "$kept" "$logs"
    local end=$((SECONDS + seconds)) runs=0 crashes=0 ooms=0 timeouts=0 round=0
    local wrong=$logs/wrong.txt
    : >"$wrong"
    while [ $((end - SECONDS)) -gt 0 ]; do
        round=$((round + 1))
        local log=$logs/round$round.log dict=()
        [ -f "$root/fuzz/dict/$t.dict" ] && dict=(-dict="$root/fuzz/dict/$t.dict")
        QINGHE_FUZZ_STATS=$wrong QINGHE_FUZZ_KEEP=$kept "$build/fuzz/fuzz_$t" "${dict[@]}" \
            -max_total_time=$((end - SECONDS)) -timeout=3 -rss_limit_mb=2048 -malloc_limit_mb=64 \
            -print_final_stats=1 -artifact_prefix="$kept/" \
            "$corpus" "$build/seeds/$t" >"$log" 2>&1
        local rc=$?
        local n
        n=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
        [ -n "$n" ] || n=$(grep -o '^#[0-9]*' "$log" | tr -d '#' | tail -1)
        runs=$((runs + ${n:-0}))
        [ $rc -eq 0 ] && continue
        local unit
        unit=$(grep -o "Test unit written to .*" "$log" | tail -1 | sed 's/Test unit written to //')
        crashes=$((crashes + 1))
        case ${unit##*/} in
            oom-*) ooms=$((ooms + 1)) ;;
            timeout-*) timeouts=$((timeouts + 1)) ;;
        esac
        [ -n "$unit" ] && [ -f "$unit" ] && cp "$log" "$unit.log"
    done
    local kinds
    kinds=$(sort "$wrong" | uniq -c | awk '{printf "%s%s %s", sep, $2, $1; sep=", "}')
    echo "$t: runs $runs, crashes $crashes (out of memory $ooms, too slow $timeouts)," \
        "wrong accepts $(wc -l <"$wrong")${kinds:+ ($kinds)}"
}

for t in "${targets[@]}"; do
    run_target "$t" >"$build/logs.$t.summary" &
done
wait
for t in "${targets[@]}"; do cat "$build/logs.$t.summary"; done
