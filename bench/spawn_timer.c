/* spawn_timer RUNS INPUT COMMAND [ARG...] [:: INPUT COMMAND [ARG...]]...
 *
 * Times each command the way a contest system starts a program: posix_spawn
 * with standard input read from INPUT and standard output sent to /dev/null,
 * then waitpid. The commands run in turn, RUNS rounds of one run each, so a
 * busy spell of the machine falls on all of them alike. Prints, for each
 * command, the median wall time and the spread between the first and the
 * third quartile, and the ratio of each median to the last command's, the
 * baseline. Built by the bench scripts; not part of the kit. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

struct command {
    const char* input;
    char** argv;
    double* seconds;
};

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static double run_once(const struct command* command) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, command->input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const double start = now();
    pid_t pid;
    int error = posix_spawn(&pid, command->argv[0], &actions, NULL, command->argv, environ);
    if (error != 0) {
        fprintf(stderr, "spawn_timer: cannot start %s: %s\n", command->argv[0], strerror(error));
        exit(2);
    }
    int status;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            perror("spawn_timer: waitpid");
            exit(2);
        }
    }
    const double seconds = now() - start;
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status)) {
        fprintf(stderr, "spawn_timer: %s did not exit normally\n", command->argv[0]);
        exit(2);
    }
    return seconds;
}

static int by_value(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

/* The value below which the given fraction of the sorted times lies. */
static double quantile(const double* sorted, int count, double fraction) {
    return sorted[(int)(fraction * (count - 1) + 0.5)];
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: spawn_timer RUNS INPUT COMMAND [ARG...] [:: INPUT COMMAND [ARG...]]...\n");
        return 2;
    }
    const int runs = atoi(argv[1]);
    if (runs < 1) {
        fprintf(stderr, "spawn_timer: RUNS must be at least 1\n");
        return 2;
    }

    /* Split the command line at each "::" into the commands to time. */
    struct command commands[16];
    int count = 0;
    for (int i = 2; i < argc;) {
        if (count == 16 || i + 1 >= argc) {
            fprintf(stderr, "spawn_timer: each command needs an input and a program; at most 16 commands\n");
            return 2;
        }
        commands[count].input = argv[i];
        commands[count].argv = &argv[i + 1];
        commands[count].seconds = calloc((size_t)runs, sizeof(double));
        if (commands[count].seconds == NULL) {
            fprintf(stderr, "spawn_timer: out of memory\n");
            return 2;
        }
        int end = i + 1;
        while (end < argc && strcmp(argv[end], "::") != 0) ++end;
        argv[end < argc ? end : argc] = NULL;
        ++count;
        i = end + 1;
    }

    /* A few rounds untimed, so that caches and the page cache are warm. */
    for (int round = 0; round < (runs / 10 > 3 ? runs / 10 : 3); ++round) {
        for (int c = 0; c < count; ++c) run_once(&commands[c]);
    }
    for (int round = 0; round < runs; ++round) {
        for (int c = 0; c < count; ++c) commands[c].seconds[round] = run_once(&commands[c]);
    }

    /* Report. */
    double medians[16];
    for (int c = 0; c < count; ++c) {
        qsort(commands[c].seconds, (size_t)runs, sizeof(double), by_value);
        medians[c] = quantile(commands[c].seconds, runs, 0.5);
    }
    for (int c = 0; c < count; ++c) {
        printf("  median %10.1f us  quartiles %10.1f to %10.1f us  ratio %5.2f  ",
               medians[c] * 1e6, quantile(commands[c].seconds, runs, 0.25) * 1e6,
               quantile(commands[c].seconds, runs, 0.75) * 1e6, medians[c] / medians[count - 1]);
        for (char** word = commands[c].argv; *word != NULL; ++word) {
            printf("%s%s", word == commands[c].argv ? "" : " ", *word);
        }
        printf(" < %s\n", commands[c].input);
    }
    return 0;
}
