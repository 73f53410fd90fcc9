# Shared by the bench scripts: the build to measure and the tools to time it.
# Sourced, not run. Sets build_dir and bin.

set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
bin=$build_dir/bin

need() {  # need COMMAND PACKAGE: install the Debian package when COMMAND is missing
    command -v "$1" >/dev/null 2>&1 && return
    echo "installing $2" >&2
    apt-get update -qq >&2 && apt-get install -y -qq "$2" >&2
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
