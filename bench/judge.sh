#!/usr/bin/env bash
# judge on every test at one job with a trivial correct solution, against its
# floor: as many runs of a static C program that does nothing (one for the
# candidate, one for referee, per test), each started by fork and exec with
# its standard streams on files, as judge starts them. The ratio is what
# judge's containment, limits and bookkeeping cost on top of the runs.
source "$(dirname "$0")/common.sh"

cc=${CC:-cc}
if ! command -v "$cc" >/dev/null; then
    echo "missing: a C compiler ($cc); on Debian: apt-get install gcc" >&2
    exit 1
fi

cat > "$scratch/nothing.c" <<'C'
int main(void) { return 0; }
C
# The answer by a recurrence over the parts: q[s] counts the sums of
# distinct parts equal to s, the one-part sum included.
cat > "$scratch/answer.c" <<'C'
#include <stdio.h>
int main(void) {
    int n = 0;
    if (scanf("%d", &n) != 1 || n < 0 || n > 600) n = 0;
    static long long q[601];
    q[0] = 1;
    for (int part = 1; part <= n; ++part)
        for (int s = n; s >= part; --s) q[s] += q[s - part];
    printf("%lld\n", q[n] - 1);
    return 0;
}
C
# runs COUNT PROGRAM: runs PROGRAM COUNT times, one after the other, with
# standard input from /dev/null and standard output to a file.
cat > "$scratch/runs.c" <<'C'
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
int main(int argc, char** argv) {
    (void)argc;
    const int count = atoi(argv[1]);
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            int in = open("/dev/null", O_RDONLY), out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            execv(argv[2], argv + 2);
            _exit(127);
        }
        int status;
        waitpid(pid, &status, 0);
    }
    return 0;
}
C
for program in nothing answer runs; do
    "$cc" -O2 -static -o "$scratch/$program" "$scratch/$program.c"
done
"$bin/judge" --keep "$scratch/tests" "$scratch/answer" >/dev/null

echo "The machine may be shared with other work: figures are medians; compare them on a quiet machine."
time_pair 10 "judge, 601 tests at one job, solution files made at the start, against the floor" \
    "$bin/judge $scratch/answer" "$scratch/runs 1202 $scratch/nothing $scratch/out"
time_pair 10 "judge, 601 tests at one job, on a test set on disk (--tests-dir), against the floor" \
    "$bin/judge --tests-dir $scratch/tests $scratch/answer" "$scratch/runs 1202 $scratch/nothing $scratch/out"
