#!/bin/bash
# Runs a test program that another build folder makes (the fuzz build's sanitized tests), or
# skips, saying why, where that build was not made (no clang).
set -u
program=$1
shift
if [[ ! -x $program ]]; then
  echo "skipped: $program is not built (make fuzz-build makes it; it needs clang)"
  exit 77
fi
exec "$program" "$@"
