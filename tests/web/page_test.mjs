// The page in a real browser (Debian's chromium, headless), against the page's static server.
//   node page_test.mjs CASE WEB_DIR NATIVE_BUILD_DIR FIXTURES_DIR
// CASE: whole-game | real-input | saves-and-drops. Exit 0 passed, 1 failed, 77 skipped.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { findChromium, launch, serve } from './browser.mjs';
import { readIndexedPng } from './png.mjs';

const SKIP = 77;
const SEED = 4711;
const [caseName, webDir, nativeDir, fixturesDir] = process.argv.slice(2);

function skip(why) {
  console.log(`SKIPPED: ${why}`);
  process.exit(SKIP);
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'wtp1-page-'));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- scripts, as the native whole-game tests lay them out -------------------------------------

const toSetUpPage = 'wait 200\nkey B\nwait 30\nkey P\nwait 3\nkey 1\nwait 3\nkey Enter\nwait 30\n';
const nineAndStart = 'key Enter\nwait 3\nkey Enter\nwait 3\nkey Down\nwait 3\nkey Down\nwait 3\n' +
  'key Down\nwait 3\nkey Enter\nwait 10\n';

function clickSlot(slot) {
  const x = 4 + (slot % 3) * 104 + 52;
  const y = 10 + Math.floor(slot / 3) * 60 + 30;
  return `mouse ${x} ${y}\nwait 1\nclick left\nwait 2\n`;
}

function solvingClicks() {
  const out = execFileSync(path.join(nativeDir, 'tools/solving_swaps'), [String(SEED), '9'],
    { encoding: 'utf8' });
  return out.trim().split('\n').map((line) => line.split(' ').map(Number))
    .map(([a, b]) => clickSlot(a) + clickSlot(b)).join('');
}

// --- the two hosts --------------------------------------------------------------------------

function runNative(script, name, driveD) {
  const dir = path.join(work, 'native-' + name);
  fs.mkdirSync(path.join(dir, 'caps'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'script.txt'), script);
  const args = ['--headless', '--seed', String(SEED), '--script', path.join(dir, 'script.txt'),
    '--capture', path.join(dir, 'caps'), '--save-dir', path.join(dir, 'save')];
  if (driveD) args.push('--drive', 'D=' + driveD);
  execFileSync(path.join(nativeDir, 'game/wtp1'), args, { stdio: 'inherit' });
  return dir;
}

function pageUrl(server, query = '') {
  return `${server.url}/index.html${query}`;
}

function scriptQuery(script) {
  return `?seed=${SEED}&script=${encodeURIComponent('data:text/plain,' + encodeURIComponent(script))}`;
}

async function openPage(browser, url) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log('page error:', e.message));
  page.on('console', (m) => {
    if (m.type() === 'warning' || m.type() === 'error') console.log('page:', m.text());
  });
  await page.goto(url);
  return page;
}

// Plays a script in the page's test hook to its end; the snaps and the exit code.
async function runInPage(browser, server, script) {
  const page = await openPage(browser, pageUrl(server, scriptQuery(script)));
  await page.waitForFunction(() => window.wtp1 && window.wtp1.exitCode !== null,
    { timeout: 120000, polling: 200 });
  const result = await page.evaluate(() => ({
    exitCode: wtp1.exitCode,
    message: wtp1.message,
    snaps: Object.fromEntries(Object.entries(wtp1.snaps).map(([name, s]) => [name, {
      width: s.width, height: s.height, pixels: Array.from(s.pixels),
      palette: Array.from(s.palette),
    }])),
    hiscores: wtp1.readFile('/save/hitliste.dat'),
  }));
  return { page, ...result };
}

function assertSameCaptures(nativeCaps, snaps, names) {
  for (const name of names) {
    const png = readIndexedPng(path.join(nativeCaps, name + '.png'));
    const snap = snaps[name];
    assert.ok(snap, `the page made no snap '${name}'`);
    assert.equal(snap.width, png.width, `${name}: width`);
    assert.equal(snap.height, png.height, `${name}: height`);
    const differing = png.pixels.reduce((n, v, i) => n + (v !== snap.pixels[i] ? 1 : 0), 0);
    assert.equal(differing, 0, `${name}: ${differing} pixels differ from the native capture`);
    assert.deepEqual(snap.palette.slice(0, png.palette.length), Array.from(png.palette),
      `${name}: the palette differs from the native capture`);
  }
}

// --- the cases ------------------------------------------------------------------------------

// A whole game in the test hook, capture for capture the native headless host's.
async function wholeGame(browser, server) {
  const names = ['title', 'play', 'solution', 'name', 'list', 'select'];
  const script = 'wait 150\nsnap title\n' + 'wait 50\nkey B\nwait 30\nkey P\nwait 3\nkey 1\n' +
    'wait 3\nkey Enter\nwait 30\nsnap setup\n' + nineAndStart + 'snap play\n' + solvingClicks() +
    'wait 20\nsnap solution\nkey Enter\nwait 60\nsnap name\ntype Tester\nwait 3\nkey Enter\n' +
    'wait 30\nsnap list\nkey Space\nwait 60\nsnap select\nkey Esc\nwait 200\n';
  const empty = fs.mkdtempSync(path.join(work, 'empty-'));
  const native = runNative(script, 'whole', empty);
  const started = Date.now();
  const run = await runInPage(browser, server, script);
  console.log(`the page played the whole game in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  assert.equal(run.exitCode, 0, run.message);
  assertSameCaptures(path.join(native, 'caps'), run.snaps, [...names, 'setup']);
  console.log("snaps compared:", Object.keys(run.snaps).join(" "));
  const nativeList = fs.readFileSync(path.join(native, 'save/hitliste.dat'), 'utf8');
  assert.match(run.hiscores ?? '', /"Tester",\d+/);
  assert.equal(run.hiscores, nativeList, 'the hiscore file differs from the native one');
}

(async () => {
  if (!findChromium()) skip('no chromium on PATH');
  if (!fs.existsSync(path.join(webDir, 'wtp1.wasm'))) skip(`no page built in ${webDir} (make web)`);
  const cases = { 'whole-game': wholeGame };
  const body = cases[caseName];
  if (!body) {
    console.error(`unknown case '${caseName}'`);
    process.exit(2);
  }
  const server = await serve(webDir);
  const { browser } = await launch();
  let failed = false;
  try {
    await body(browser, server);
    console.log(`1 passed, 0 failed: ${caseName}`);
  } catch (e) {
    failed = true;
    console.log(e.stack ?? String(e));
    console.log(`0 passed, 1 failed: ${caseName}`);
  } finally {
    await browser.close();
    server.stop();
    if (!process.env.WTP1_KEEP_TEST_FILES) fs.rmSync(work, { recursive: true, force: true });
    else console.log('test files kept in', work);
  }
  process.exit(failed ? 1 : 0);
})();
