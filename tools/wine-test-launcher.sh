#!/usr/bin/env bash
# Runs one Windows test program under Wine for CTest (the cross build's emulator).
#
# On a loaded machine Wine now and then fails to start a program at all when many start side by
# side: it ends at once without the program printing a thing. The test programs print their first
# line before anything else happens (their output is unbuffered), so an empty output with a
# failure means the program never ran: that start, and only that, is tried again, at most twice,
# and said so on the error stream. A program that ran and failed is never run again.
#
# Usage: wine-test-launcher.sh WINE PROGRAM [ARGUMENTS...]
set -u

wine_program="$1"
shift
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT

status=0
for attempt in 1 2 3; do
    "$wine_program" "$@" >"$output" 2>"$errors"
    status=$?
    if [[ $status -eq 0 || -s "$output" ]]; then
        break
    fi
    echo "wine-test-launcher: $(basename "$1") ended with status $status before it printed anything (start $attempt of 3)" >&2
    cat "$errors" >&2
    : >"$errors"
done

cat "$output"
cat "$errors" >&2
exit $status
