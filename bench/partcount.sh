#!/usr/bin/env bash
# Times partcount on N = 600 and on empty input against the floor program, a
# static C program that does nothing, all started the same way and in turn.
# Prints each median, its quartiles and its ratio to the floor. Not a test:
# the figures depend on the machine.
source "$(dirname "$0")/common.sh"
build_spawn_timer
partcount=$(staged partcount)

echo 600 >"$scratch/600.in"
: >"$scratch/empty.in"
time_spawned "partcount on N = 600 and on empty input, against the floor" "${RUNS:-1000}" \
    "$scratch/600.in" "$partcount" :: \
    "$scratch/empty.in" "$partcount" :: \
    /dev/null "$floor"
