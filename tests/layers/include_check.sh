#!/bin/bash
# Whether a header can be included against a layer's include folders: "reachable" or "unreachable"
# is what the layer's place in the stack says; the test fails when the build says otherwise.
# Usage: include_check.sh COMPILER "DIR;DIR..." HEADER reachable|unreachable
set -u
compiler=$1
IFS=';' read -r -a dirs <<<"$2"
header=$3
expected=$4
flags=()
for dir in "${dirs[@]}"; do [[ -n $dir ]] && flags+=("-I$dir"); done
if errors=$(printf '#include "%s"\n' "$header" |
  "$compiler" -std=c++20 -fsyntax-only "${flags[@]}" -x c++ - 2>&1); then
  found=reachable
else
  found=unreachable
fi
if [[ $found != "$expected" ]]; then
  echo "$header is $found here, but should be $expected"
  [[ $found == unreachable ]] && echo "$errors" | head -5
  exit 1
fi
