#!/usr/bin/env bash
# judge on every test with the test tree's correct candidate, against a shell
# loop that runs the same three programs per test by hand: what judge's
# limits, process groups and bookkeeping cost on top of the runs themselves.
source "$(dirname "$0")/common.sh"

candidate=$build_dir/tests/candidate
cat > "$scratch/by-hand.sh" <<SH
for n in \$(seq 0 600); do
    echo \$n > $scratch/in
    $bin/partcount < $scratch/in > $scratch/ans
    $candidate correct < $scratch/in > $scratch/out
    $bin/referee $scratch/in $scratch/out $scratch/ans > $scratch/report
done
SH

time_pair 10 "judge, 601 tests, one job, against the same runs by hand" \
    "$bin/judge $candidate correct" "bash $scratch/by-hand.sh"
time_pair 10 "judge, 601 tests, four jobs, against one job" \
    "$bin/judge -j 4 $candidate correct" "$bin/judge $candidate correct"
