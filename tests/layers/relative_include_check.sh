#!/bin/bash
# An include by a relative path ("../engine/x.hpp", "./x.hpp") is found beside the including file,
# past the layer's include view: the sources include by the path from src/ only.
# Usage: relative_include_check.sh FOLDER...
set -u
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"\.{1,2}/' --include='*.cpp' \
  --include='*.hpp' "$@")
if [[ -n $found ]]; then
  echo "relative includes (include by the path from src/ instead):"
  echo "$found"
  exit 1
fi
