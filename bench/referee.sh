#!/usr/bin/env bash
# Times referee on the files that strain it: a 512 MiB output token against
# cat reading the same file, and a short token followed by a GiB of text
# against the token alone; then the peak memory of the first. Prints medians,
# ratios and the peak. Not a test: the figures depend on the machine.
source "$(dirname "$0")/common.sh"
[ -x /usr/bin/time ] || need /usr/bin/time time

printf '42\n' >"$scratch/solution"
head -c $((512 << 20)) /dev/zero | tr '\0' '7' >"$scratch/huge-token"
printf '42\n' >"$scratch/token-alone"
{ printf '42\n'; head -c $((1 << 30)) /dev/zero | tr '\0' '7'; } >"$scratch/token-then-gib"

time_pair 20 "referee, 512 MiB output token against cat of the same file" \
    "$bin/referee - $scratch/huge-token $scratch/solution > /dev/null" \
    "cat $scratch/huge-token > /dev/null"
time_pair 500 "referee, token then a GiB of text against the token alone" \
    "$bin/referee - $scratch/token-then-gib $scratch/solution > /dev/null" \
    "$bin/referee - $scratch/token-alone $scratch/solution > /dev/null"

echo "referee, peak memory on the 512 MiB output token:"
/usr/bin/time -f "  peak   %M KiB resident" "$bin/referee" - "$scratch/huge-token" "$scratch/solution" >/dev/null
