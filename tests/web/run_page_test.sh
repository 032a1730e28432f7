#!/usr/bin/env bash
# Runs one case of the page's browser tests; skips (77) where node or its modules are missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
command -v node >/dev/null || { echo "SKIPPED: no node"; exit 77; }
[ -d "$here/node_modules/puppeteer-core" ] ||
  { echo "SKIPPED: no puppeteer-core in $here/node_modules (scripts/install-deps.sh runs npm ci)"; exit 77; }
exec node "$here/page_test.mjs" "$@"
