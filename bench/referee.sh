#!/usr/bin/env bash
# Times referee on a typical test (two files holding one 17-digit count)
# against the floor program, a static C program that does nothing; and on
# the files that strain it against cat reading the same files: a 512 MiB
# output token that does not match, two equal 512 MiB tokens, a GiB of blanks
# ahead of the token, and a short token followed by a GiB of text against
# the token alone. Then the peak memory on the 512 MiB token. Prints medians,
# quartiles, ratios and the peak. Not a test: the figures depend on the
# machine.
source "$(dirname "$0")/common.sh"
build_spawn_timer
referee=$(staged referee)
need /usr/bin/time time
cat=$(command -v cat)

printf '30703043607660729\n' >"$scratch/count"
cp "$scratch/count" "$scratch/count-copy"
printf '42\n' >"$scratch/solution"
head -c $((512 << 20)) /dev/zero | tr '\0' '7' >"$scratch/huge-token"
cp "$scratch/huge-token" "$scratch/huge-token-copy"
{ head -c $((1 << 30)) /dev/zero | tr '\0' ' '; printf '42\n'; } >"$scratch/gib-then-token"
printf '42\n' >"$scratch/token-alone"
{ printf '42\n'; head -c $((1 << 30)) /dev/zero | tr '\0' '7'; } >"$scratch/token-then-gib"

time_spawned "referee on a typical test, against the floor" "${RUNS:-1000}" \
    /dev/null "$referee" - "$scratch/count" "$scratch/count-copy" :: \
    /dev/null "$floor"
time_spawned "referee, 512 MiB output token that does not match, against cat of the file" 20 \
    /dev/null "$referee" - "$scratch/huge-token" "$scratch/solution" :: \
    /dev/null "$cat" "$scratch/huge-token"
time_spawned "referee, two equal 512 MiB tokens, against cat of both files" 20 \
    /dev/null "$referee" - "$scratch/huge-token" "$scratch/huge-token-copy" :: \
    /dev/null "$cat" "$scratch/huge-token" "$scratch/huge-token-copy"
time_spawned "referee, a GiB of blanks then the token, against cat of the file" 20 \
    /dev/null "$referee" - "$scratch/gib-then-token" "$scratch/solution" :: \
    /dev/null "$cat" "$scratch/gib-then-token"
time_spawned "referee, token then a GiB of text, against the token alone" 500 \
    /dev/null "$referee" - "$scratch/token-then-gib" "$scratch/solution" :: \
    /dev/null "$referee" - "$scratch/token-alone" "$scratch/solution"

echo "referee, peak memory on the 512 MiB output token:"
/usr/bin/time -f "  peak   %M KiB resident" "$referee" - "$scratch/huge-token" "$scratch/solution" >/dev/null
