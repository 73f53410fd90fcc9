#!/usr/bin/env bash
# judge --verify on the kit's example solutions at one job, against judging
# each of them alone with the same options, one after the other: what the
# verify round costs beyond the runs themselves, its compiles included, since
# it makes the solution files once for all solutions. Prints both medians and
# their ratio. Each test of the too-slow solution from N = 157 or so runs
# to the wall or the kernel's CPU limit, about 2 s, so one pair of runs over
# all 601 tests takes half an hour: TESTS=0-170,226 gives a quicker figure.
# A set of tests that misses a solution's failure makes verify end with
# status 1, which is timed all the same.
source "$(dirname "$0")/common.sh"
need g++ g++

tests=${TESTS:-0-600}
runs=${RUNS:-3}
solutions=$build_dir/share/partcount-kit/solutions
if [ ! -d "$solutions" ]; then
    echo "no example solutions in $solutions: build the kit with its solutions/ folder" >&2
    exit 1
fi

# The judging alone takes each solution compiled beforehand, as verify
# compiles it, and is timed without the compile.
{
    for source in "$solutions"/*/*.cpp; do
        binary=$scratch/$(basename "$source" .cpp)
        g++ -O2 -std=gnu++17 -static -o "$binary" "$source"
        echo "$bin/judge --tests $tests $binary >/dev/null || true"
    done
} >"$scratch/each-alone.sh"

echo "judge --verify, tests $tests, one job, against judging each solution alone:"
hyperfine --ignore-failure --warmup 0 --runs "$runs" --export-json "$scratch/times.json" \
    "$bin/judge --verify --tests $tests $solutions" "bash $scratch/each-alone.sh" >/dev/null
median_ratio "$scratch/times.json"
