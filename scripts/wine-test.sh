#!/usr/bin/env bash
# CTest's launcher for every test program: runs it under Wine. A test that
# fails says why itself; a program that ends before it could say anything
# (Wine gave up starting it) would leave CTest's record empty, so a failing
# exit status and the time it took are written to standard error here.
start=$(date +%s%N)
wine "$@"
rc=$?
if [ "$rc" -ne 0 ]; then
  echo "wine-test: $(basename "$1") ended with status $rc after $(( ($(date +%s%N) - start) / 1000000 )) ms" >&2
fi
exit "$rc"
