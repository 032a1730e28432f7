#!/usr/bin/env bash
# `make bench`'s measurement of the page (bench_page.mjs): a measurement, not a test, so where
# node or its modules are missing it says so and ends without failing.
#   tests/web/run_page_bench.sh WEB_DIR NATIVE_BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
command -v node >/dev/null || { echo "page versus plain picture: skipped, no node"; exit 0; }
[ -d "$here/node_modules/puppeteer-core" ] || {
  echo "page versus plain picture: skipped, no puppeteer-core in $here/node_modules (scripts/install-deps.sh runs npm ci)"
  exit 0
}
exec node "$here/bench_page.mjs" "$@"
