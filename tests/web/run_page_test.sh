#!/usr/bin/env bash
# Runs one case of the page's browser tests; skips (77) where node or its modules are missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
command -v node >/dev/null || { echo "SKIPPED: no node"; exit 77; }
[ -d "$here/node_modules/puppeteer-core" ] ||
  { echo "SKIPPED: no puppeteer-core in $here/node_modules (scripts/install-deps.sh runs npm ci)"; exit 77; }

# Everything the case and its browser write goes into one folder, removed here even when node
# was killed before it could remove its own. A run killed with all its processes at once (ctest's
# timeout) leaves its folder, named by its pid: the next run removes it.
for old in "${TMPDIR:-/tmp}"/wtp1-page-test-*-*; do
  pid=${old##*/wtp1-page-test-}
  pid=${pid%%-*}
  [ -d "$old" ] && [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null && rm -rf "$old"
done
tmp=$(mktemp -d "${TMPDIR:-/tmp}/wtp1-page-test-$$-XXXXXX")
remove_tmp() { [ -n "${WTP1_KEEP_TEST_FILES:-}" ] || rm -rf "$tmp"; }
trap remove_tmp EXIT

# node ends its browser and page server on SIGTERM: pass the signal on, and send it too when
# this script dies without running its trap (setpriv's parent death signal).
death_signal=()
command -v setpriv >/dev/null && death_signal=(setpriv --pdeathsig TERM)
TMPDIR=$tmp "${death_signal[@]}" node "$here/page_test.mjs" "$@" &
node_pid=$!
trap 'kill -TERM "$node_pid" 2>/dev/null || true' TERM INT HUP
status=0
wait "$node_pid" || status=$?
# A trapped signal ends the first wait early; the second one waits for node's own end.
while kill -0 "$node_pid" 2>/dev/null; do wait "$node_pid" || status=$?; done
exit "$status"
