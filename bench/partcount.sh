#!/usr/bin/env bash
# Times partcount on N = 600 against the same program on empty input, which
# counts nothing and so shows the cost of starting a process. Prints both
# medians and their ratio. Not a test: the figures depend on the machine.
source "$(dirname "$0")/common.sh"

echo 600 >"$scratch/600.in"
: >"$scratch/empty.in"
time_pair "${RUNS:-1000}" "partcount, N = 600 against empty input" \
    "$bin/partcount < $scratch/600.in" "$bin/partcount < $scratch/empty.in"
