# Shared by the bench scripts: the build to measure and the tools to time it.
# Sourced, not run. Sets build_dir and bin.

set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
bin=$build_dir/bin

need() {  # need COMMAND PACKAGE: stop, saying how to install PACKAGE, when COMMAND is missing
    command -v "$1" >/dev/null 2>&1 && return
    echo "$(basename "$0"): $1 is missing; install it with: apt-get install $2" >&2
    exit 1
}

need hyperfine hyperfine
need python3 python3
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build_dir" >/dev/null
fi
cmake --build "$build_dir" -j "$(nproc)" >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# time_pair RUNS TITLE COMMAND BASELINE: times both commands with hyperfine
# and prints their medians and the ratio. Commands this short draw a warning
# about the shell's start-up time, which hyperfine subtracts all the same.
time_pair() {
    echo "$2:"
    hyperfine --warmup $(($1 / 10 > 3 ? $1 / 10 : 3)) --runs "$1" \
        --export-json "$scratch/times.json" "$3" "$4" \
        2> >(grep -v -e "took less than 5 ms" -e "^ *$" >&2) >/dev/null
    median_ratio "$scratch/times.json"
}

# median_ratio JSON: the median time of each command hyperfine exported, in
# milliseconds, and the first median over the second.
median_ratio() {
    python3 - "$1" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
medians = [statistics.median(r["times"]) for r in results]
for r, m in zip(results, medians):
    print(f"  median {m * 1000:9.3f} ms  {r['command']}")
print(f"  ratio  {medians[0] / medians[1]:9.2f}")
PY
}

# build_spawn_timer: builds bench/spawn_timer.c and the floor program, a
# static C program that does nothing: the cheapest process there is, which a
# program's start is measured against. Sets spawn_timer and floor.
build_spawn_timer() {
    need cc gcc
    spawn_timer=$scratch/spawn_timer
    floor=$scratch/floor
    cc -O2 -o "$spawn_timer" "$root/bench/spawn_timer.c"
    printf 'int main(void) { return 0; }\n' >"$scratch/floor.c"
    if ! cc -O2 -static -o "$scratch/floor.linked" "$scratch/floor.c" 2>/dev/null; then
        echo "$(basename "$0"): cannot link a static C program; install it with: apt-get install libc6-dev" >&2
        exit 1
    fi
    cp "$scratch/floor.linked" "$floor"
}

# staged PROGRAM: a copy of the kit's PROGRAM in the scratch directory, made
# as the floor's is. How a file was written changes how fast it starts: here
# a program as the linker wrote it starts some 50 us slower than a copy.
staged() {
    cp "$bin/$1" "$scratch/$1"
    echo "$scratch/$1"
}

# time_spawned TITLE RUNS INPUT COMMAND [ARG...] [:: INPUT COMMAND [ARG...]]...:
# times the commands in turn with spawn_timer, each started directly (no
# shell) with its standard input from INPUT and its output to /dev/null, and
# prints each median, its quartiles, and its ratio to the last command's.
time_spawned() {
    echo "$1:"
    "$spawn_timer" "${@:2}"
}
