// The page in a real browser (Debian's chromium, headless), against the page's static server.
//   node page_test.mjs CASE WEB_DIR NATIVE_BUILD_DIR FIXTURES_DIR
// FIXTURES_DIR: FLI files made by other programs, for a case that needs them (it skips without).
// CASE: whole-game | whole-game-de | language | language-keeps-hiscore | real-input |
//   saves-and-drops | failed-store | loading | play-again | esc-pointer-locked | own-files | reload-keeps-place | two-tabs | frame-rate | touch |
//   installable | offline | update | script-from-elsewhere | video-import | video-refused |
//   video-phone. Exit 0 passed, 1 failed, 77 skipped.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { closeBrowser, findChromium, GAME_LANG, launch, serve, stopOnSignals, treeCpuTicks }
  from './browser.mjs';
import { readIndexedPng } from './png.mjs';
import * as puzzle from './puzzle_play.mjs';
import { videoImport, videoOnPhone, videoRefused } from './video_import.mjs';

const { SEED, sleep, canvasShare, typeKeys } = puzzle;

const SKIP = 77;
const [caseName, webDir, nativeDir, fixturesDir] = process.argv.slice(2);
const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// Thrown by a case that cannot run here; the main part cleans up and exits with SKIP.
class Skip extends Error {}
function skip(why) {
  throw new Skip(why);
}

// What the test does now, with the seconds since its start: the log of a failed run shows how
// far it came, and a stop from outside (ctest's timeout) says where it was.
const testStarted = Date.now();
let currentStep = 'starting';
function step(what) {
  currentStep = what;
  console.log(`[${((Date.now() - testStarted) / 1000).toFixed(1)} s] ${what}`);
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'wtp1-page-'));
process.on('exit', () => {
  if (!process.env.WTP1_KEEP_TEST_FILES) fs.rmSync(work, { recursive: true, force: true });
});
// --- scripts, as the native whole-game tests lay them out -------------------------------------

const toSetUpPage = 'wait 200\nkey B\nwait 30\nkey P\nwait 3\nkey 1\nwait 3\nkey Enter\nwait 30\n';
const nineAndStart = 'key Enter\nwait 3\nkey Enter\nwait 3\nkey Down\nwait 3\nkey Down\nwait 3\n' +
  'key Down\nwait 3\nkey Enter\nwait 10\n';

function clickSlot(slot) {
  const [x, y] = slotCentre(slot);
  return `mouse ${x} ${y}\nwait 1\nclick left\nwait 2\n`;
}

function solvingClicks() {
  const out = execFileSync(path.join(nativeDir, 'tools/solving_swaps'), [String(SEED), '9'],
    { encoding: 'utf8' });
  return out.trim().split('\n').map((line) => line.split(' ').map(Number))
    .map(([a, b]) => clickSlot(a) + clickSlot(b)).join('');
}

// --- the two hosts --------------------------------------------------------------------------

// The game in the language of the page beside it: the tests' browser's, unless told.
function runNative(script, name, driveD, lang = GAME_LANG) {
  const dir = path.join(work, 'native-' + name);
  fs.mkdirSync(path.join(dir, 'caps'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'script.txt'), script);
  const args = ['--headless', '--lang', lang, '--seed', String(SEED), '--script',
    path.join(dir, 'script.txt'),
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

async function openPage(browser, url, beforeLoad, ...beforeLoadArgs) {
  const page = await browser.newPage();
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad, ...beforeLoadArgs);
  page.on('pageerror', (e) => console.log('page error:', e.message));
  page.on('console', (m) => {
    if (m.type() === 'warning' || m.type() === 'error') console.log('page:', m.text());
  });
  await page.goto(url);
  return page;
}

// Plays a script in the page's test hook to its end; the snaps and the exit code.
async function runInPage(browser, server, script, beforeLoad) {
  const page = await openPage(browser, pageUrl(server, scriptQuery(script)), beforeLoad);
  try {
    await page.waitForFunction(() => window.wtp1 && window.wtp1.exitCode !== null,
      { timeout: 120000, polling: 200 });
  } catch {
    const snaps = await page.evaluate(() => Object.keys(window.wtp1?.snaps ?? {}).join(' '));
    throw new Error(`the page's script did not end within 120 s (snaps so far: ${snaps || 'none'})`);
  }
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

// The files the service worker of the page in `dir` keeps (those the build lists), and its
// version.
function workerFiles(dir) {
  const text = fs.readFileSync(path.join(dir, 'wtp1_sw.js'), 'utf8');
  const files = /Object\.entries\((\{.*?\})\)/.exec(text);
  const version = /VERSION = '([0-9a-f]+)'/.exec(text);
  assert.ok(files && version, `no version or list of files in ${dir}/wtp1_sw.js`);
  return { files: Object.keys(JSON.parse(files[1])), version: version[1] };
}

// Everything a web server sends for the page: what the worker keeps, and the worker.
const pageFiles = () => [...workerFiles(webDir).files, 'wtp1_sw.js'];
// Of those, what the page loads only when a video is first picked.
const VIDEO_IMPORT_FILES = ['wtp1_video.worker.js', 'wtp1_import.js', 'wtp1_import.wasm'];
const PAGE_BUDGET = 5 * 1024 * 1024;

// A whole game in the test hook, capture for capture the native headless host's: in the
// tests' browser's language, or with browser a German one's.
async function wholeGame(browser, server, lang = GAME_LANG) {
  const sizeOf = (files) => files.reduce((n, f) => n + fs.statSync(path.join(webDir, f)).size, 0);
  const all = pageFiles();
  const size = sizeOf(all);
  console.log(`the page and its files: ${(sizeOf(all.filter((f) => !VIDEO_IMPORT_FILES.includes(f))) / 1e6).toFixed(2)} MB, ` +
    `with the video importer ${(size / 1e6).toFixed(2)} MB`);
  assert.ok(size <= PAGE_BUDGET, 'the page is larger than its budget of 5 MB');
  const names = ['title', 'play', 'solution', 'name', 'list', 'select'];
  const script = 'wait 150\nsnap title\n' + 'wait 50\nkey B\nwait 30\nkey P\nwait 3\nkey 1\n' +
    'wait 3\nkey Enter\nwait 30\nsnap setup\n' + nineAndStart + 'snap play\n' + solvingClicks() +
    'wait 20\nsnap solution\nkey Enter\nwait 60\nsnap name\ntype Tester\nwait 3\nkey Enter\n' +
    'wait 30\nsnap list\nkey Space\nwait 60\nsnap select\nkey Esc\nwait 200\n';
  const empty = fs.mkdtempSync(path.join(work, 'empty-'));
  const native = runNative(script, 'whole', empty, lang);
  const started = Date.now();
  const run = await runInPage(browser, server, script);
  assert.deepEqual(await run.page.evaluate(() => Module.arguments.slice(0, 2)), ['--lang', lang],
    'the browser\'s language did not reach the game');
  console.log(`the page played the whole game in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  assert.equal(run.exitCode, 0, run.message);
  assertSameCaptures(path.join(native, 'caps'), run.snaps, [...names, 'setup']);
  console.log("snaps compared:", Object.keys(run.snaps).join(" "));
  const nativeList = fs.readFileSync(path.join(native, 'save/hitliste.dat'), 'utf8');
  assert.match(run.hiscores ?? '', /"Tester",\d+/);
  assert.equal(run.hiscores, nativeList, 'the hiscore file differs from the native one');
}

// The share of the still pixels of a native screen (those equal in all its captures, NAME,
// NAME2, NAME3, ...) that the canvas shows in the same colours, computed in the page. Where an
// animation runs, more captures leave fewer of its pixels that only happened to stay.
async function expectScreen(page, nativeCaps, name) {
  const captures = [readIndexedPng(path.join(nativeCaps, name + '.png'))];
  for (let n = 2; fs.existsSync(path.join(nativeCaps, `${name}${n}.png`)); ++n) {
    captures.push(readIndexedPng(path.join(nativeCaps, `${name}${n}.png`)));
  }
  const [a] = captures;
  const still = [];
  for (let i = 0; i < a.pixels.length; ++i) {
    if (captures.some((c) => c.pixels[i] !== a.pixels[i])) continue;
    const p = a.pixels[i] * 3;
    still.push(i, a.palette[p], a.palette[p + 1], a.palette[p + 2]);
  }
  await page.evaluate((screen, pixels) => {
    window.expected = window.expected ?? {};
    window.expected[screen] = pixels;
  }, name, still);
}

const shareOf = (screen) => `(${canvasShare})('${screen}')`;
const percent = (share) => `${(share * 100).toFixed(1)} %`;

// Whether a condition, an expression evaluated in the page, comes true within the time.
async function holds(page, condition, timeout) {
  try {
    await page.waitForFunction(condition, { timeout, polling: 100 });
    return true;
  } catch {
    return false;
  }
}

// How much of each expected screen the canvas shows now, best first: what a failure saw. The
// canvas goes into the test folder too (kept with WTP1_KEEP_TEST_FILES).
async function screenSeen(page) {
  const shot = path.join(work, `seen-${Date.now() - testStarted}.png`);
  await (await page.$('#canvas'))?.screenshot({ path: shot }).catch(() => {});
  console.log(`the canvas: ${shot}`);
  const shares = await page.evaluate(
    `Object.keys(window.expected ?? {}).map((name) => [name, (${canvasShare})(name)])`);
  if (shares.length === 0) return 'no screen to compare with';
  shares.sort((a, b) => b[1] - a[1]);
  return 'the canvas shows ' + shares.map(([name, share]) => `'${name}' ${percent(share)}`).join(', ');
}

async function expectOnPage(page, ok, message) {
  if (!ok) throw new Error(`${message}: ${await screenSeen(page)}`);
}

async function waitForScreen(page, name, timeout, least = 0.97) {
  return holds(page, `${shareOf(name)} >= ${least}`, timeout);
}

// Waits for a screen, and fails saying what was seen instead.
async function untilScreen(page, name, timeout = 30000, least = 0.97) {
  step(`waiting for the screen '${name}'`);
  if (!(await waitForScreen(page, name, timeout, least))) {
    throw new Error(`the page did not reach the screen '${name}' within ${timeout / 1000} s: ` +
      await screenSeen(page));
  }
  console.log(`  reached (${percent(await page.evaluate(shareOf(name)))})`);
}

// A key as the player gives it: on the keyboard, or on a touch screen with the page's own keys
// (a finger on the button for a moment).
const touchPages = new WeakSet();
async function pressKey(page, key) {
  if (!touchPages.has(page)) {
    await typeKeys(page, [key]);
    return;
  }
  await tapAt(page, await centreOf(page, `#pad button[data-key="${key === 'Space' ? ' ' : key}"]`));
  await sleep(200);
}

async function centreOf(page, selector) {
  const box = await (await page.$(selector))?.boundingBox();
  assert.ok(box, `nothing on the page is ${selector}`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function tapAt(page, { x, y }, holdMs = 90) {
  await page.touchscreen.touchStart(x, y);
  await sleep(holdMs);
  await page.touchscreen.touchEnd();
}

// A screen that is still being built drops the keys typed meanwhile, as on the PC. A key is
// typed again only when its effect, the page expression `effect`, has not come within `timeout`:
// a key that was taken is never typed twice, unless the game takes longer than that to show it.
async function pressUntil(page, key, effect, what, timeout = 8000) {
  for (let attempt = 1; attempt <= 3; ++attempt) {
    await pressKey(page, key);
    if (await holds(page, effect, timeout)) return;
    console.log(`${what}: no effect of ${key} within ${timeout / 1000} s (try ${attempt})`);
  }
  throw new Error(`${what}: ${key} had no effect after 3 tries; ${await screenSeen(page)}`);
}

// Types keys on the screen shown (wait for it first), each once, and waits for the screen they
// lead to. Nothing is typed again: the same keys twice are not the same keys once.
async function keysUntil(page, keys, screen, timeout = 30000) {
  await typeKeys(page, keys);
  await untilScreen(page, screen, timeout);
}

// A key that leads from the screen `from` (wait for it first) to the screen `to`. It is typed
// again only while `from` is still shown and `to` has not come for 8 s: a key that was taken
// must not count twice.
async function keyLeads(page, key, from, to, timeout = 30000) {
  step(`${key} on '${from}'`);
  for (let attempt = 1; attempt <= 3; ++attempt) {
    await pressKey(page, key);
    if (await waitForScreen(page, to, 8000)) return;
    if ((await page.evaluate(shareOf(from))) < 0.5) {
      await untilScreen(page, to, timeout);
      return;
    }
    console.log(`no effect of ${key} on '${from}' within 8 s (try ${attempt})`);
  }
  throw new Error(`${key} on '${from}' did not lead to '${to}' after 3 tries; ` +
    await screenSeen(page));
}

// A hash of an area of the canvas: x, y, width and height in the game's 320x200 pixels.
function canvasArea([x, y, width, height]) {
  const canvas = document.getElementById('canvas');
  if (canvas.width !== 320) return -1;
  const rgba = canvas.getContext('2d').getImageData(x, y, width, height).data;
  let hash = 2166136261;
  for (let i = 0; i < rgba.length; ++i) hash = Math.imul(hash ^ rgba[i], 16777619);
  return hash >>> 0;
}
const areaOf = (area) => `(${canvasArea})(${JSON.stringify(area)})`;

// Waits until an area stays the same for 0.6 s: a screen or a menu has been drawn whole.
async function untilSettled(page, area, what, samePairs = 2) {
  const end = Date.now() + 15000;
  let last = await page.evaluate(areaOf(area));
  for (let same = 0; same < samePairs && Date.now() < end;) {
    await sleep(300);
    const now = await page.evaluate(areaOf(area));
    same = now === last ? same + 1 : 0;
    last = now;
  }
  if (Date.now() >= end) throw new Error(`${what} did not settle; ${await screenSeen(page)}`);
  return last;
}

// A key whose effect is a change of an area that then stays (a menu, a typed digit). The area
// settles first: a screen that is still being drawn would change it by itself.
async function keyChanges(page, key, area, what) {
  step(`${key} on ${what}`);
  const before = await untilSettled(page, area, what);
  await pressUntil(page, key, `${areaOf(area)} !== ${before}`, what);
  await untilSettled(page, area, `${what} after ${key}`, 1);
}

// The selection's list, and its bottom line, where P lights up "Puzzle".
const SELECTION_LIST = [0, 16, 320, 40];
const SELECTION_MODES = [0, 184, 320, 16];
// The set-up page's menu column, beside the running preview.
const SET_UP_MENU = [180, 15, 130, 180];
// The hiscore list above the name's entry line.
const HISCORE_LIST = [0, 0, 320, 160];

async function pointerLocked(page) {
  return holds(page, `document.pointerLockElement?.id === 'canvas'`, 5000);
}

// The native game on the way real input takes, each screen captured several times: from the
// title through a game of 9 pieces solved by clicks to the name "Jörg" in the hiscore list.
function inputReference() {
  return runNative('wait 200\nsnap title\nwait 10\nsnap title2\nkey B\nwait 40\nsnap select\n' +
    'wait 10\nsnap select2\nkey P\nwait 3\nkey 1\nwait 3\nkey Enter\nwait 30\nsnap setup\n' +
    'wait 10\nsnap setup2\nwait 7\nsnap setup3\nwait 13\nsnap setup4\n' + nineAndStart +
    'wait 10\nsnap play\nwait 20\nsnap play2\nwait 7\nsnap play3\n' + solvingClicks() +
    'wait 20\nsnap solution\nwait 10\nsnap solution2\nwait 7\nsnap solution3\nkey Enter\nwait 60\n' +
    'snap name\nwait 10\nsnap name2\ntype Jörg\nwait 3\nkey Enter\nwait 30\nsnap list\nwait 10\n' +
    'snap list2\n', 'input');
}

// Real input through the browser's events: from the title through a game solved with the mouse
// to the hiscore file, each screen waited for before a key is typed on it.
async function realInput(browser, server) {
  step('the native captures');
  const native = inputReference();
  const caps = path.join(native, 'caps');
  step('the page');
  const page = await openPage(browser, pageUrl(server, `?seed=${SEED}`));
  for (const screen of ['title', 'select', 'setup', 'play', 'solution', 'name', 'list']) {
    await expectScreen(page, caps, screen);
  }
  await page.waitForFunction(() => wtp1.firstFrameMs !== null, { timeout: 20000 });
  console.log(`first frame ${(await page.evaluate(() => wtp1.firstFrameMs)).toFixed(0)} ms ` +
    'after the start of the page');
  // A click on the picture takes the mouse.
  const box = await (await page.$('#canvas')).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  assert.ok(await pointerLocked(page), 'the click on the canvas took no pointer lock');
  await untilScreen(page, 'title', 90000);
  await keyLeads(page, 'b', 'title', 'select');
  await keyChanges(page, 'p', SELECTION_MODES, 'the selection');
  await keyChanges(page, '1', SELECTION_LIST, 'the selection');
  await keyLeads(page, 'Enter', 'select', 'setup');
  // 16 pieces become 18, then 9; down to the start.
  for (const key of ['Enter', 'Enter', 'ArrowDown', 'ArrowDown', 'ArrowDown']) {
    await keyChanges(page, key, SET_UP_MENU, 'the set-up page');
  }
  await keyLeads(page, 'Enter', 'setup', 'play');
  // A click in the puzzle selects the tile under the pointer: a light frame comes round it.
  const slots = solvingSlots();
  await clickUntil(page, box, slots[0], true);
  const shot = path.join(work, 'page-play.png');
  await (await page.$('#canvas')).screenshot({ path: shot });
  const share = await page.evaluate(shareOf('play'));
  console.log(`the canvas shows the puzzle (${percent(share)} of its still pixels, ` +
    `slot ${slots[0]} framed); screenshot ${shot}`);
  assert.ok(share >= 0.7, 'the puzzle is no longer shown after the click');

  // The button gives full screen (the bar is not shown there); Alt+Enter leaves it, and the game
  // does not take it as Enter.
  // Ctrl+F10 lets the mouse go first: while it is locked, clicks go to the canvas.
  step('Ctrl+F10, full screen and back');
  await page.keyboard.down('Control');
  await page.keyboard.press('F10');
  await page.keyboard.up('Control');
  assert.ok(await holds(page, 'document.pointerLockElement === null', 5000),
    'Ctrl+F10 did not let the mouse go');
  await page.click('#fullscreen');
  assert.ok(await holds(page, `document.fullscreenElement?.id === 'screen'`, 5000),
    'the button gave no full screen');
  await page.keyboard.down('Alt');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Alt');
  assert.ok(await holds(page, 'document.fullscreenElement === null', 5000),
    'Alt+Enter did not leave full screen');
  // The animation moves on over pixels that were still in the two captures, and a framed tile
  // covers some: a puzzle keeps well over 70 % of them (the set-up page has 17 %).
  await expectOnPage(page, await waitForScreen(page, 'play', 5000, 0.7), 'full screen ended the puzzle');

  // The sound played through Web Audio, started by the first click.
  const audio = await page.evaluate(() => ({
    state: wtp1.audio.context?.state, pulled: wtp1.audio.pulled, loudest: wtp1.audio.loudest,
  }));
  console.log(`Web Audio: ${audio.state}, ${audio.pulled} samples pulled, loudest ${audio.loudest}`);
  assert.equal(audio.state, 'running');
  assert.ok(audio.pulled > 11048, 'less than a second of sound was pulled');
  assert.ok(audio.loudest > 0, 'nothing but silence was played');

  // While the puzzle runs: the CPU time of all the browser's processes, as a share of one core.
  // A guard against busy waits (one shows 100 % and more), not a speed figure.
  step('the CPU time during play');
  const hz = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
  const pid = browser.process().pid;
  const before = treeCpuTicks(pid);
  const seconds = 10;
  await sleep(seconds * 1000);
  const cpu = (100 * (treeCpuTicks(pid) - before)) / hz / seconds;
  console.log(`CPU of the browser's processes during play: ${cpu.toFixed(1)} % of one core`);
  assert.ok(cpu < Number(process.env.WTP1_PAGE_CPU_LIMIT ?? 50), 'the page keeps the CPU busy');

  // The rest of the solution, with the mouse taken again (that click is not the game's).
  step('the solution with the locked mouse');
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  assert.ok(await pointerLocked(page), 'the second click on the canvas took no pointer lock');
  // The first of each pair frames its slot, the second swaps and the frame goes.
  for (let i = 1; i < slots.length; ++i) {
    await clickUntil(page, box, slots[i], i % 2 === 0, slots[i - (i % 2)]);
  }
  // The frame that swaps the last tiles still has the grid's marks, and a key typed then is lost.
  step('waiting for the end picture');
  await expectOnPage(page, await holds(page, `!(${gridShown})()`, 20000),
    'the grid did not go after the last swap');
  await untilScreen(page, 'solution');
  await (await page.$('#canvas')).screenshot({ path: path.join(work, 'page-solved.png') });
  // The page loses the focus, and Alt goes down before the game's next tick and up after it:
  // Alt must not stay down for the game, or the Enter below would be Alt+Enter.
  await page.evaluate(() => {
    window.dispatchEvent(new FocusEvent('blur'));
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Alt', code: 'AltLeft', altKey: true }));
  });
  await sleep(300);
  await page.evaluate(() => window.dispatchEvent(new KeyboardEvent('keyup', { key: 'Alt', code: 'AltLeft' })));
  await keyLeads(page, 'Enter', 'solution', 'name');
  // A name with an umlaut, typed as a German keyboard sends it: the key of ';' gives 'ö'.
  step('the name, with a German keyboard');
  await untilSettled(page, HISCORE_LIST, 'the name entry');
  const cdp = await page.createCDPSession();
  const keyEvent = (type) => cdp.send('Input.dispatchKeyEvent',
    { type, key: 'ö', code: 'Semicolon', text: type === 'keyDown' ? 'ö' : undefined,
      windowsVirtualKeyCode: 186 });
  await typeKeys(page, ['J']);
  await keyEvent('keyDown');
  await sleep(90);
  await keyEvent('keyUp');
  await sleep(200);
  await typeKeys(page, ['r', 'g']);
  // Enter takes the name into the list; typed again on the list it would go on to the selection.
  await keyChanges(page, 'Enter', HISCORE_LIST, 'the name entry');
  await untilScreen(page, 'list');
  await (await page.$('#canvas')).screenshot({ path: path.join(work, 'page-list.png') });
  // The list, the selection, and Esc: the program ends the normal way and saves the hiscores.
  await keyLeads(page, 'Space', 'list', 'select');
  step('Esc on the selection');
  // The mouse is taken: the first Esc only lets it go, a later one ends the program.
  await pressUntil(page, 'Escape', 'wtp1.exitCode !== null', 'the selection', 20000);
  assert.equal(await page.evaluate(() => wtp1.exitCode), 0);
  await assertJoergFirst(page);
}

// "Jörg" (in code page 437) is rank 1 of variant A with 9 pieces in the saved hiscore file.
async function assertJoergFirst(page) {
  const expected = [0x22, 0x4a, 0x94, 0x72, 0x67, 0x22, 0x2c];
  const lines = Buffer.from(await page.evaluate(() => {
    try { return Array.from(Module.FS.readFile('/save/hitliste.dat')); } catch { return []; }
  })).toString('latin1').split('\r\n');
  assert.equal(lines.length, 177, 'no hiscore file of 176 lines after the name entry');
  assert.deepEqual(Array.from(Buffer.from(lines[8], 'latin1').subarray(0, 7)), expected,
    `rank 1 of variant A with 9 pieces: ${JSON.stringify(lines[8])}`);
}

// The slots to click, one after the other, that solve the seed's variant A game of 9 pieces.
function solvingSlots() {
  const out = execFileSync(path.join(nativeDir, 'tools/solving_swaps'), [String(SEED), '9'],
    { encoding: 'utf8' });
  return out.trim().split(/\s+/).map(Number);
}

// A long motion up and left stops the locked pointer at the top left corner of its range,
// (12, 18) in slot 0, with the browser's pointer at (0, 0); from there a canvas pixel of motion
// is (css width / 320, css height / 200) of the browser's pixels.
const RANGE_CORNER = { x: 12, y: 18 };

async function pinPointer(page) {
  await page.mouse.move(1023, 799, { steps: 4 });
  await page.mouse.move(0, 0, { steps: 4 });
  await sleep(150);
}

// Whether a slot's selection frame is drawn: light pixels along its top edge.
function slotFramed(slot) {
  const x0 = 4 + (slot % 3) * 104;
  const y0 = 10 + Math.floor(slot / 3) * 60;
  const rgba = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 320, 200).data;
  let light = 0;
  for (let y = y0 - 1; y <= y0 + 3; ++y) {
    for (let x = x0 + 8; x < x0 + 96; ++x) {
      const i = (y * 320 + x) * 4;
      if (rgba[i] > 200 && rgba[i + 1] > 200 && rgba[i + 2] > 200) ++light;
    }
  }
  return light > 120;
}

// The 3x3 grid's corner marks, in one colour: the top left corner of the first slot and the
// four inner corners.
function gridShown() {
  const rgba = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 320, 200).data;
  const colour = (x, y) => Array.from(rgba.subarray((y * 320 + x) * 4, (y * 320 + x) * 4 + 3)).join();
  const first = colour(4, 10);
  if (first === '0,0,0') return false;
  return [[108, 70], [212, 70], [108, 130], [212, 130]].every(([x, y]) => colour(x, y) === first);
}

// A click that a frame of the game did not take (as on the PC) is made again, up to 3 times,
// until the slot `watched` (the clicked one unless given) is framed or not as wanted. As with
// keys, a click is made again only when its effect has not come for several seconds.
// `click` makes the click (the mouse by default, a tap on a touch screen), `what` names it.
async function clickUntil(page, box, slot, framed, watched = slot,
  { click = clickSlotWithTheMouse, what = 'click' } = {}) {
  step(`a ${what} on slot ${slot}`);
  const check = `(${slotFramed})(${watched}) === ${framed}`;
  for (let attempt = 1; attempt <= 3; ++attempt) {
    await click(page, box, slot);
    if (await holds(page, check, 8000)) return;
    console.log(`slot ${watched} not ${framed ? 'framed' : 'unframed'} within 8 s (try ${attempt})`);
  }
  throw new Error(`the ${what} on slot ${slot} did not ${framed ? 'frame' : 'unframe'} slot ` +
    `${watched}; ${await screenSeen(page)}`);
}

// The middle of a slot of the 3x3 grid, in the game's 320x200 pixels.
function slotCentre(slot) {
  return [4 + (slot % 3) * 104 + 52, 10 + Math.floor(slot / 3) * 60 + 30];
}

async function clickSlotWithTheMouse(page, box, slot) {
  await pinPointer(page);
  const [cx, cy] = slotCentre(slot);
  const x = cx - RANGE_CORNER.x;
  const y = cy - RANGE_CORNER.y;
  await page.mouse.move((x * box.width) / 320, (y * box.height) / 200, { steps: 3 });
  await sleep(120);
  await page.mouse.down();
  await sleep(120);
  await page.mouse.up();
  await sleep(250);
}

// --- a phone: touch and the page's own keys ----------------------------------------------------

const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
const PHONE_AGENT = 'Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 ' +
  '(KHTML, like Gecko) Chrome/116.0 Mobile Safari/537.36';

// Where the picture, the keys and the page are, in CSS pixels (run in the page).
function phoneLayout() {
  const rect = (element) => {
    const r = element.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  };
  const keys = [...document.querySelectorAll('#pad button[data-key]')]
    .map((b) => ({ key: b.dataset.key, ...rect(b) }));
  const bar = [...document.querySelectorAll('#bar button, #bar label')]
    .filter((b) => b.offsetParent !== null).map((b) => ({ key: b.id || b.textContent, ...rect(b) }));
  window.scrollTo(0, 500);
  const scrolled = window.scrollY + document.scrollingElement.scrollTop;
  window.scrollTo(0, 0);
  return {
    viewport: { width: window.innerWidth, height: window.innerHeight },
    canvas: rect(document.getElementById('canvas')),
    keys, bar, scrolled,
    page: { width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight },
    viewportMeta: document.querySelector('meta[name=viewport]').content,
  };
}

// The picture spans the width in portrait and the height in landscape, the keys are beside or
// below it and on the screen whole, and nothing scrolls or zooms.
function assertPhoneLayout(layout, orientation) {
  const { viewport, canvas } = layout;
  const where = `${orientation} ${viewport.width}x${viewport.height}`;
  console.log(`${where}: the picture ${canvas.width.toFixed(0)}x${canvas.height.toFixed(0)} at ` +
    `${canvas.left.toFixed(0)},${canvas.top.toFixed(0)}; ${layout.keys.length} keys`);
  if (orientation === 'portrait') {
    assert.ok(Math.abs(canvas.width - viewport.width) <= 1, `${where}: the picture is not as wide as the screen`);
  } else {
    assert.ok(Math.abs(canvas.height - viewport.height) <= 1, `${where}: the picture is not as tall as the screen`);
  }
  assert.ok(Math.abs(canvas.width / canvas.height - 4 / 3) < 0.01, `${where}: the picture is not 4:3`);
  const wanted = ['b', ...'0123456789', 'Enter', 'Escape', 'Backspace', ' ', 'v', 'p', 'h', 's', 'F1',
    'Shift+H', 'Shift+P', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown'];
  assert.deepEqual(layout.keys.map((k) => k.key).sort(), wanted.sort(), `${where}: the keys`);
  for (const k of [...layout.keys, ...layout.bar]) {
    const inside = k.left >= 0 && k.top >= 0 && k.right <= viewport.width + 0.5 &&
      k.bottom <= viewport.height + 0.5 && k.width >= 30 && k.height >= 30;
    assert.ok(inside, `${where}: the key ${JSON.stringify(k.key)} is not whole on the screen ` +
      `or too small to touch (${JSON.stringify(k)})`);
    const overPicture = k.left < canvas.right - 0.5 && k.right > canvas.left + 0.5 &&
      k.top < canvas.bottom - 0.5 && k.bottom > canvas.top + 0.5;
    assert.ok(!overPicture, `${where}: the key ${JSON.stringify(k.key)} covers the picture`);
  }
  assert.ok(layout.page.width <= viewport.width && layout.page.height <= viewport.height,
    `${where}: the page is larger than the screen (${JSON.stringify(layout.page)})`);
  assert.equal(layout.scrolled, 0, `${where}: the page scrolls`);
  assert.match(layout.viewportMeta, /user-scalable=no/, 'the page can be zoomed');
}

// A tap on a point of the picture, in the game's 320x200 pixels.
async function tapPicture(page, box, x, y, holdMs = 90) {
  await tapAt(page, { x: box.x + ((x + 0.5) * box.width) / 320, y: box.y + ((y + 0.5) * box.height) / 200 }, holdMs);
}

const tapSlot = (page, box, slot) => tapPicture(page, box, ...slotCentre(slot));

// A finger drawn steadily up or down the picture for 1.2 s, as fast as the browser takes the
// moves. (The set-up menu steps only while each of its turns sees motion, as with a mouse.)
async function dragPicture(page, box, fromY, toY) {
  const x = box.x + box.width / 2;
  const at = (y) => box.y + (y * box.height) / 200;
  const ms = 1200;
  await page.touchscreen.touchStart(x, at(fromY));
  const started = Date.now();
  for (let t = 0; t < ms; t = Date.now() - started) {
    await page.touchscreen.touchMove(x, at(fromY + ((toY - fromY) * t) / ms));
    await sleep(4);
  }
  await page.touchscreen.touchMove(x, at(toY));
  await page.touchscreen.touchEnd();
}

// The whole game on a phone in portrait by touch alone: the page's keys, taps on the tiles, a
// drag in the set-up menu, and the name from the phone's own keyboard.
async function touchGame(browser, server) {
  step('the native captures');
  const caps = path.join(inputReference(), 'caps');
  step('the page on a phone');
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log('page error:', e.message));
  await page.emulate({ viewport: PHONE, userAgent: PHONE_AGENT });
  await page.evaluateOnNewDocument(puzzle.watchCanvas);
  await page.goto(pageUrl(server, `?seed=${SEED}`));
  touchPages.add(page);
  for (const screen of ['title', 'select', 'setup', 'play', 'solution', 'name', 'list']) {
    await expectScreen(page, caps, screen);
  }
  await page.waitForFunction(() => window.wtp1 && wtp1.running, { timeout: 20000 });
  assertPhoneLayout(await page.evaluate(phoneLayout), 'portrait');
  const box = await (await page.$('#canvas')).boundingBox();
  // The help line does not fit beside the buttons: it is behind "?", readable.
  await tapAt(page, await centreOf(page, '#help-button'));
  const help = await page.evaluate(() => {
    const text = document.getElementById('help');
    return { shown: !text.hidden, text: text.textContent,
      size: parseFloat(getComputedStyle(document.getElementById('help-text')).fontSize) };
  });
  assert.ok(help.shown && /B begins/.test(help.text) && /tap/.test(help.text) && help.size >= 14,
    `the help is not readable behind its button: ${JSON.stringify(help)}`);
  await tapAt(page, await centreOf(page, '#help-close'));
  assert.ok(await holds(page, `document.getElementById('help').hidden`, 3000),
    'a tap on "Back to the game" did not close the help');

  // A tap on the picture is the game's, with no pointer lock.
  await untilScreen(page, 'title', 90000);
  await tapPicture(page, box, 160, 100);
  await sleep(300);
  assert.equal(await page.evaluate(() => document.pointerLockElement), null,
    'a tap on the picture took the pointer lock');
  await keyLeads(page, 'b', 'title', 'select');
  await keyChanges(page, 'p', SELECTION_MODES, 'the selection');
  await keyChanges(page, '1', SELECTION_LIST, 'the selection');
  await keyLeads(page, 'Enter', 'select', 'setup');

  // 16 pieces become 18, then 9, each menu state noted on the way down to the start; a finger
  // drawn up the picture then moves the menu up (it follows motion), and Down comes back.
  const states = [];
  for (const key of ['Enter', 'Enter', 'ArrowDown', 'ArrowDown', 'ArrowDown']) {
    await keyChanges(page, key, SET_UP_MENU, 'the set-up page');
    states.push(await untilSettled(page, SET_UP_MENU, 'the set-up page'));
  }
  const atStart = states[states.length - 1];
  // A drag that a busy browser delivered with a gap is made again, as a player would.
  let dragged = atStart;
  for (let attempt = 1; attempt <= 3 && dragged === atStart; ++attempt) {
    step(`a drag up the set-up menu (try ${attempt})`);
    await dragPicture(page, box, 150, 60);
    dragged = await untilSettled(page, SET_UP_MENU, 'the set-up page after the drag');
  }
  assert.notEqual(dragged, atStart, 'a drag up the picture did not move the set-up menu');
  for (let i = 0; i < 8 && (await untilSettled(page, SET_UP_MENU, 'the set-up menu')) !== atStart; ++i) {
    await keyChanges(page, 'ArrowDown', SET_UP_MENU, 'the set-up page');
  }
  assert.equal(await untilSettled(page, SET_UP_MENU, 'the set-up menu'), atStart,
    'Down did not bring the menu back to the start');
  await keyLeads(page, 'Enter', 'setup', 'play');

  step('the frame rate in play');
  const fps = await puzzle.changesPerSecond(page, 4000);
  console.log(`picture changes a second in play on the phone: ${fps.toFixed(1)}`);
  assert.ok(fps >= 12, `the puzzle plays at ${fps.toFixed(1)} pictures a second on the phone`);

  // A finger held still is the right button: in variant A it frames nothing.
  const slots = solvingSlots();
  step('a long press on a tile');
  await tapPicture(page, box, ...slotCentre(slots[0]), 900);
  await sleep(600);
  assert.equal(await page.evaluate(`(${slotFramed})(${slots[0]})`), false,
    'a long press framed the tile as a tap does');
  for (let i = 0; i < slots.length; ++i) {
    await clickUntil(page, box, slots[i], i % 2 === 0, slots[i - (i % 2)],
      { click: tapSlot, what: 'tap' });
  }
  step('waiting for the end picture');
  await expectOnPage(page, await holds(page, `!(${gridShown})()`, 20000),
    'the grid did not go after the last swap');
  await untilScreen(page, 'solution');
  await keyLeads(page, 'Enter', 'solution', 'name');

  // The name comes from the phone's keyboard into a text field that has the focus: an umlaut,
  // a letter too many taken back, and the keyboard's own Enter.
  step('the name from the phone keyboard');
  await untilSettled(page, HISCORE_LIST, 'the name entry');
  assert.ok(await holds(page, `document.activeElement?.id === 'name-field'`, 5000),
    'the name entry gave no text field the focus');
  const cdp = await page.createCDPSession();
  for (const c of 'Jörgx') {
    await cdp.send('Input.insertText', { text: c });
    await sleep(150);
  }
  const softKey = (type, key, code) => cdp.send('Input.dispatchKeyEvent',
    { type, key, code: '', windowsVirtualKeyCode: code, nativeVirtualKeyCode: code });
  await softKey('rawKeyDown', 'Backspace', 8);
  await softKey('keyUp', 'Backspace', 8);
  await sleep(300);
  const listBefore = await untilSettled(page, HISCORE_LIST, 'the name entry');
  await softKey('rawKeyDown', 'Enter', 13);
  await cdp.send('Input.dispatchKeyEvent', { type: 'char', key: 'Enter', text: '\r', unmodifiedText: '\r' });
  await softKey('keyUp', 'Enter', 13);
  await expectOnPage(page, await holds(page, `${areaOf(HISCORE_LIST)} !== ${listBefore}`, 8000),
    'the phone keyboard\'s Enter did not take the name');
  await untilScreen(page, 'list');
  assert.ok(await holds(page, `document.getElementById('name-entry').hidden`, 5000),
    'the text field stays after the name entry');
  await assertJoergFirst(page);
  await page.screenshot({ path: path.join(work, 'phone-list.png') });

  // The same page turned: the picture as tall as the screen, the keys beside it.
  await page.setViewport({ ...PHONE, width: PHONE.height, height: PHONE.width });
  await sleep(500);
  assertPhoneLayout(await page.evaluate(phoneLayout), 'landscape');
  await page.screenshot({ path: path.join(work, 'phone-landscape.png') });
  await page.close();
}

// An animation to drop onto the page: the first of the game's own, which the build makes.
function gameAnimation() {
  const folder = path.join(nativeDir, 'game/ANIM');
  const name = fs.readdirSync(folder).filter((f) => /\.FLI$/i.test(f)).sort()[0];
  assert.ok(name, `no animation in ${folder}`);
  return path.join(folder, name);
}

// Hiscores and the player's own animations survive a reload: they live in IndexedDB.
async function savesAndDrops(browser, server) {
  const fixture = gameAnimation();
  const game = toSetUpPage + nineAndStart + solvingClicks() +
    'wait 20\nkey Enter\nwait 60\ntype Tester\nwait 3\nkey Enter\nwait 30\nkey Space\n' +
    'wait 60\nkey Esc\nwait 200\n';
  const first = await runInPage(browser, server, game);
  assert.equal(first.exitCode, 0, first.message);
  assert.match(first.hiscores ?? '', /"Tester",\d+/);

  const page = first.page;
  await page.goto(pageUrl(server));
  await page.waitForFunction(() => wtp1.running, { timeout: 10000 });
  assert.equal(await page.evaluate(() => wtp1.readFile('/save/hitliste.dat')), first.hiscores,
    'the hiscores did not survive the reload');

  // Files dropped onto the page and one through the file picker: a name keeps its last part
  // only, and what is no FLI file stays out.
  const bytes = fs.readFileSync(fixture).toString('base64');
  await page.evaluate((data) => {
    const raw = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([raw], 'ann2.fli'));
    transfer.items.add(new File([raw], '../escape.fli'));
    transfer.items.add(new File([raw], 'notes.txt'));
    document.getElementById('canvas').dispatchEvent(
      new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, bytes);
  const driveD = fs.mkdtempSync(path.join(work, 'drive-d-'));
  fs.copyFileSync(fixture, path.join(driveD, 'ann2.fli'));
  fs.copyFileSync(fixture, path.join(driveD, 'PICKED.FLI'));
  fs.copyFileSync(fixture, path.join(driveD, 'escape.fli'));
  await (await page.$('#pick')).uploadFile(path.join(driveD, 'PICKED.FLI'));
  step('the dropped and picked files on D:');
  await page.waitForFunction(() => Module.FS.readdir('/user').length >= 5, { timeout: 20000 });
  // Stored before the page goes: the next store waits for those still on their way.
  assert.equal(await page.evaluate(() => wtp1.syncSaves()), 1, 'D: was not stored');
  assert.deepEqual(await page.evaluate(() => Module.FS.readdir('/user').sort()),
    ['.', '..', 'PICKED.FLI', 'ann2.fli', 'escape.fli'], 'D: holds the FLI files, by plain names');
  assert.equal(await page.evaluate(() => wtp1.readFile('/escape.fli')), null);

  // After a reload the search finds them on D:, then S steps on to C:\ANIM and back to D:.
  const search = 'wait 200\nkey B\nwait 40\nsnap found\nkey S\nwait 40\nsnap next\nkey S\n' +
    'wait 40\nsnap again\nkey Esc\nwait 200\n';
  const native = runNative(search, 'search', driveD);
  await page.close();
  const second = await runInPage(browser, server, search);
  assert.equal(second.exitCode, 0, second.message);
  assertSameCaptures(path.join(native, 'caps'), second.snaps, ['found', 'next', 'again']);
  assert.notDeepEqual(second.snaps.found.pixels, second.snaps.next.pixels,
    'D: shows a list of its own');

  // The button empties D:, for good.
  await second.page.goto(pageUrl(server));
  await second.page.waitForFunction(() => wtp1.running, { timeout: 10000 });
  await second.page.click('#remove');
  await second.page.waitForFunction(
    () => document.getElementById('status').textContent === 'D: is empty', { timeout: 5000 });
  await second.page.reload();
  await second.page.waitForFunction(() => wtp1.running, { timeout: 10000 });
  assert.deepEqual(await second.page.evaluate(() => Module.FS.readdir('/user')), ['.', '..'],
    'the files came back after the reload');
  await second.page.close();
}

// A browser that cannot store the save folder: the save fails as on a disk that is not ready,
// with the same dialog as the native game whose save folder cannot be made.
async function failedStore(browser, server) {
  const script = 'wait 200\nkey B\nwait 40\nkey Esc\nwait 80\nsnap dialog\nkey N\nwait 60\n' +
    'snap again\nkey Space\nwait 100\nsnap after\n';
  const blocked = path.join(work, 'a-file');
  fs.writeFileSync(blocked, 'not a folder');
  const dir = path.join(work, 'native-store');
  fs.mkdirSync(path.join(dir, 'caps'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'script.txt'), script);
  execFileSync(path.join(nativeDir, 'game/wtp1'), ['--headless', '--lang', GAME_LANG,
    '--seed', String(SEED), '--script', path.join(dir, 'script.txt'), '--capture',
    path.join(dir, 'caps'), '--save-dir', path.join(blocked, 'save'), '--drive', 'D=' + fs.mkdtempSync(path.join(work, 'd-'))],
    { stdio: 'inherit' });
  const run = await runInPage(browser, server, script, () => {
    IDBFactory.prototype.open = () => { throw new DOMException('refused', 'QuotaExceededError'); };
  });
  assert.equal(run.exitCode, 0, run.message);
  assertSameCaptures(path.join(dir, 'caps'), run.snaps, ['dialog', 'again']);
  assert.equal(run.snaps.after, undefined, 'the program ended after the dialog');
  await run.page.close();
}


// --- the page as a program: loading, failed loads, the program's end, Esc, own files ----------

async function notice(page) {
  return page.evaluate(() => {
    const box = document.getElementById('notice');
    return { shown: !box.hidden && box.getBoundingClientRect().height > 0,
      error: box.classList.contains('error'),
      text: document.getElementById('notice-text').textContent,
      again: !document.getElementById('again').hidden };
  });
}

// Opens the page with some of its requests answered by `answer(request)` (true: answered).
async function openIntercepted(browser, url, answer, beforeLoad) {
  const page = await browser.newPage();
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  // The files from the server, as on a first visit, not from a worker an earlier page installed.
  await page.setBypassServiceWorker(true);
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (!answer(request)) request.continue();
  });
  await page.goto(url);
  return page;
}

const requestFor = (name) => (request) => new URL(request.url()).pathname.endsWith('/' + name);

// Each way the page can fail to load, and what it says then.
const LOAD_FAILURES = [
  { what: 'wtp1.wasm not found', file: 'wtp1.wasm', respond: { status: 404, body: 'gone' },
    says: /wtp1\.wasm could not be loaded \(HTTP 404\)/ },
  { what: 'wtp1.wasm no program', file: 'wtp1.wasm', respond: { status: 200, body: '<html>' },
    says: /wtp1\.wasm could not be loaded \(it is no WebAssembly program/ },
  { what: 'wtp1.data cut off', file: 'wtp1.data', abort: true,
    says: /wtp1\.data could not be loaded \(no answer from the server\)/ },
  { what: 'wtp1.data not found', file: 'wtp1.data', respond: { status: 404, body: 'gone' },
    says: /wtp1\.data could not be loaded \(HTTP 404\)/ },
  { what: 'wtp1.js not found', file: 'wtp1.js', respond: { status: 404, body: 'gone' },
    says: /wtp1\.js could not be loaded/ },
  { what: 'no WebAssembly', beforeLoad: () => { delete window.WebAssembly; },
    says: /This browser cannot run WebAssembly/ },
];

// While the files arrive the page says so; a file that does not arrive is named on the page.
// A page published elsewhere takes no script from its address: a link cannot play games into
// the player's hiscores. The page test server answers here under another host's name.
async function scriptFromElsewhere(_browser, server) {
  const port = new URL(server.url).port;
  const { browser } = await launch(undefined, ['--host-resolver-rules=MAP wtp1.example 127.0.0.1']);
  const script = 'wait 10\nsnap title\nwait 10\n';
  const page = await openPage(browser,
    `http://wtp1.example:${port}/index.html${scriptQuery(script)}`);
  await page.waitForFunction(() => window.wtp1 && wtp1.running, { timeout: 20000 });
  await sleep(3000);
  const seen = await page.evaluate(() => ({
    running: wtp1.running, exitCode: wtp1.exitCode, snaps: Object.keys(wtp1.snaps).length,
    arguments: Module.arguments,
  }));
  await closeBrowser(browser);
  assert.deepEqual([seen.running, seen.exitCode, seen.snaps], [true, null, 0],
    `a page from another host played the address's script: ${JSON.stringify(seen)}`);
  assert.ok(!seen.arguments.includes('--script'), 'the game was started with the script');
}

async function loading(browser, server) {
  // The data file held back: the notice counts what has come so far.
  let release;
  const held = new Promise((r) => { release = r; });
  const page = await openIntercepted(browser, pageUrl(server), (request) => {
    if (!requestFor('wtp1.data')(request)) return false;
    held.then(() => request.continue());
    return true;
  });
  await page.waitForFunction(() => /MB/.test(document.getElementById('notice-text').textContent),
    { timeout: 10000 });
  await sleep(500);
  const waiting = await notice(page);
  console.log(`while wtp1.data is held: "${waiting.text}"`);
  assert.ok(waiting.shown && !waiting.error, 'no loading notice while the files arrive');
  assert.match(waiting.text, /^Loading the game… \d+\.\d MB/);
  assert.equal(await page.evaluate(() => wtp1.running), false);
  release();
  await page.waitForFunction(() => wtp1.running, { timeout: 20000 });
  await page.waitForFunction(() => document.getElementById('notice').hidden, { timeout: 5000 });
  await page.close();

  for (const failure of LOAD_FAILURES) {
    const failing = await openIntercepted(browser, pageUrl(server), (request) => {
      if (!failure.file || !requestFor(failure.file)(request)) return false;
      if (failure.abort) request.abort('connectionreset');
      else request.respond({ contentType: 'application/octet-stream', ...failure.respond });
      return true;
    }, failure.beforeLoad);
    try {
      await failing.waitForFunction(
        () => document.getElementById('notice').classList.contains('error'), { timeout: 15000 });
    } catch {
      // the check below says what the page shows instead
    }
    const said = await notice(failing);
    console.log(`${failure.what}: "${said.text}"`);
    assert.ok(said.shown && said.error, `${failure.what}: no error on the page`);
    assert.match(said.text, failure.says, failure.what);
    assert.equal(said.again, false, `${failure.what}: "Play again" without a program`);
    await failing.close();
  }
}

// The program's end offers another game without a reload; it starts afresh and sees the
// hiscores the first one saved, as two native runs on one save folder do.
async function playAgain(browser, server) {
  const game = toSetUpPage + nineAndStart + solvingClicks() +
    'wait 20\nkey Enter\nwait 60\ntype Tester\nwait 3\nkey Enter\nwait 30\nsnap list\nkey Space\n' +
    'wait 60\nkey Esc\nwait 200\n';
  runNative(game, 'again');
  const native = runNative(game, 'again');
  const first = await runInPage(browser, server, game);
  const page = first.page;
  assert.equal(first.exitCode, 0, first.message);
  const ended = await notice(page);
  assert.ok(ended.shown && ended.again, 'the end of the program offers no "Play again"');
  assert.match(ended.text, /The program has ended/);

  // The second run may be over before a poll sees it: the notice's changes are logged.
  await page.evaluate(() => {
    wtp1.snaps.fromTheFirstRun = {};
    window.noticeHidden = [];
    const box = document.getElementById('notice');
    new MutationObserver(() => window.noticeHidden.push(box.hidden))
      .observe(box, { attributes: true, attributeFilter: ['hidden'] });
  });
  await page.click('#again');
  await page.waitForFunction(() => wtp1.runs === 2, { timeout: 5000 });
  await page.waitForFunction(() => wtp1.exitCode !== null, { timeout: 120000, polling: 200 });
  const second = await page.evaluate(() => {
    const list = wtp1.snaps.list;
    return { exitCode: wtp1.exitCode, names: Object.keys(wtp1.snaps),
      hiscores: wtp1.readFile('/save/hitliste.dat'), list: list && { width: list.width,
        height: list.height, pixels: Array.from(list.pixels), palette: Array.from(list.palette) } };
  });
  assert.equal(second.exitCode, 0, 'the second run did not end as the first');
  assert.deepEqual(second.names, ['list'], 'the second run kept the first run\'s snaps');
  assert.deepEqual(await page.evaluate(() => window.noticeHidden), [true, false],
    'the notice did not go for the second game and come back at its end');
  assert.equal((second.hiscores.match(/"Tester"/g) ?? []).length, 2,
    'the second run did not see the first run\'s hiscore');
  assert.equal(second.hiscores, fs.readFileSync(path.join(native, 'save/hitliste.dat'), 'utf8'),
    'the hiscores of two runs differ from those of two native runs');
  assertSameCaptures(path.join(native, 'caps'), { list: second.list }, ['list']);
  await page.close();
}

// Esc while the mouse is taken only gives it back: the game goes on; an Esc without it is the
// game's and ends the program from the title. The title drops keys now and then, as on the PC,
// so each Esc is pressed a few times.
async function escWithPointerLocked(browser, server) {
  const page = await openPage(browser, pageUrl(server, `?seed=${SEED}`));
  await page.waitForFunction(() => wtp1.running && wtp1.frames > 0, { timeout: 20000 });
  await sleep(3000);
  const box = await (await page.$('#canvas')).boundingBox();
  for (let attempt = 0; attempt < 3; ++attempt) {
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForFunction(() => document.pointerLockElement?.id === 'canvas', { timeout: 20000 });
    await page.keyboard.press('Escape', { delay: 90 });
    await page.waitForFunction(() => document.pointerLockElement === null, { timeout: 20000 });
    await sleep(1500);
    assert.equal(await page.evaluate(() => wtp1.exitCode), null,
      'Esc with the mouse taken reached the game and ended it');
  }
  for (let attempt = 0; attempt < 3; ++attempt) {
    await page.keyboard.press('Escape', { delay: 90 });
    try {
      await page.waitForFunction(() => wtp1.exitCode !== null, { timeout: 4000 });
      break;
    } catch {
      // dropped: again
    }
  }
  assert.equal(await page.evaluate(() => wtp1.exitCode), 0, 'Esc without the mouse taken did not end');
  await page.close();
}

// Each dropped file is kept under the name the DOS layer shows, or named with the reason; a file
// too large or unreadable does not lose the good ones beside it.
const OWN_FILES = [
  { name: 'Äpfel.fli', shows: 'ÄPFEL.FLI' },
  { name: 'über.FLI', shows: 'ÜBER.FLI' },
  { name: 'longername.fli', shows: 'LONGER~1.FLI' },
  { name: 'my animation.fli', shows: 'MYANIM~1.FLI' },
  { name: 'folder/ann2.fli', kept: 'ann2.fli', shows: 'ANN2.FLI' },
  { name: 'notes.txt', refused: 'not an FLI file' },
  { name: 'tab\there.fli', refused: 'control characters in the name' },
  { name: '..', refused: 'not a file name' },
  { name: '.hidden.fli', refused: 'DOS would not show this name' },
  { name: 'huge.fli', size: 2.5e9, refused: 'larger than 256 MB' },
  { name: 'unreadable.fli', unreadable: true, refused: 'the browser could not read it (NotReadableError)' },
];

async function ownFiles(browser, server) {
  const fixture = path.join(fixturesDir ?? '', 'ANN2.FLI');
  if (!fs.existsSync(fixture)) skip(`no fixture ${fixture}`);
  const page = await openPage(browser, pageUrl(server));
  await page.waitForFunction(() => wtp1.running, { timeout: 20000 });
  await page.evaluate((data, files) => {
    const raw = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    for (const f of files) transfer.items.add(new File([raw], f.name));
    // A file the browser cannot hand over, as a drop of 2.5 GB or a file gone meanwhile.
    const dropped = Array.from(transfer.files).map((file, i) => {
      const f = files[i];
      if (f.size) Object.defineProperty(file, 'size', { value: f.size });
      if (f.size || f.unreadable) {
        file.arrayBuffer = () => Promise.reject(new DOMException('unreadable', 'NotReadableError'));
      }
      return file;
    });
    const drop = new DragEvent('drop', { bubbles: true, cancelable: true });
    Object.defineProperty(drop, 'dataTransfer', { value: { files: dropped } });
    document.getElementById('canvas').dispatchEvent(drop);
  }, fs.readFileSync(fixture).toString('base64'), OWN_FILES);
  await page.waitForFunction(() => wtp1.lastFiles !== undefined, { timeout: 10000 });
  const status = await page.evaluate(() => document.getElementById('status').textContent);
  console.log(`status: ${status}`);
  const files = await page.evaluate(() => Module.FS.readdir('/user').filter((n) => !n.startsWith('.')));
  const kept = OWN_FILES.filter((f) => f.shows);
  assert.deepEqual(files.sort(), kept.map((f) => f.kept ?? f.name).sort(), 'the files on D:');
  for (const f of kept) assert.ok(status.includes(f.shows), `the status does not show ${f.shows}`);
  const printable = (name) => name.replace(/[\u0000-\u001f]/g, '?');
  for (const f of OWN_FILES.filter((g) => g.refused)) {
    assert.ok(status.includes(`${printable(f.name)} (${f.refused}`),
      `the status does not say why ${JSON.stringify(f.name)} was not taken`);
  }
  // What the status names is what the game lists: S finds D: with these names.
  await page.reload();
  await page.waitForFunction(() => wtp1.running, { timeout: 20000 });
  assert.deepEqual((await page.evaluate(() => Module.FS.readdir('/user'))).filter((n) => !n.startsWith('.')).sort(),
    files.sort(), 'the kept files did not survive the reload');
  await page.close();
}

// --- saves that outlast the tab ----------------------------------------------------------------

// A won game up to its list, the place taken under NAME, then `after`; `playing` comes before
// the solving moves (a wait there takes time, as the animation plays).
function winScript(name, after, playing = '') {
  return toSetUpPage + nineAndStart + playing + solvingClicks() +
    `wait 20\nkey Enter\nwait 60\ntype ${name}\nwait 3\nkey Enter\nwait 30\nsnap list\n` + after;
}
const STAY_AT_THE_LIST = 'wait 2000000\n';

async function waitForSnap(page, name) {
  await page.waitForFunction((n) => window.wtp1 && (wtp1.snaps[n] || wtp1.exitCode !== null),
    { timeout: 120000, polling: 100 }, name);
  const { exitCode, message, snapped } = await page.evaluate((n) => ({
    exitCode: wtp1.exitCode, message: wtp1.message, snapped: Boolean(wtp1.snaps[n]),
  }), name);
  assert.ok(snapped, `no snap '${name}': ${message}`);
  return exitCode;
}

// The page as a new visit finds it: the hiscore file and the files of D:.
async function visit(page, server) {
  await page.bringToFront();  // a tab behind others runs its timers slowly
  await page.goto(pageUrl(server));
  await page.waitForFunction(() => window.wtp1 && wtp1.running, { timeout: 10000 });
  return page.evaluate(() => ({
    hiscores: wtp1.readFile('/save/hitliste.dat') ?? '',
    user: Module.FS.readdir('/user').filter((n) => n !== '.' && n !== '..'),
  }));
}

function assertPlaces(hiscores, names, when) {
  for (const name of names) {
    assert.match(hiscores, new RegExp(`(^|\r\n)"${name}",\\d+\r\n`),
      `${when}: no place of ${name}`);
  }
  assert.equal(hiscores.split('\r\n').length, 177, `${when}: not 176 lines`);
}

// A place won is kept when the page is reloaded while its list shows, without Esc: on the first
// visit and on a later one, when IndexedDB already holds a hiscore file to replace.
async function reloadKeepsPlace(browser, server) {
  const won = [];
  for (const name of ['Kim', 'Lea']) {
    const script = winScript(name, STAY_AT_THE_LIST);
    const page = await openPage(browser, pageUrl(server, scriptQuery(script)));
    assert.equal(await waitForSnap(page, 'list'), null, 'the program ended before the reload');
    won.push(name);
    const after = await visit(page, server);
    assertPlaces(after.hiscores, won, won.length === 1 ? 'the first visit' : 'a later visit');
    await page.close();
  }
}

// Two tabs win a place each from the same empty list, and a third adds a file to D: meanwhile;
// the first then leaves with Esc, the second is reloaded at its list, and a fourth, at its title
// since before all that, leaves with Esc last. Every place and the file are kept: a save merges
// into what other tabs stored, and stores the save folder only, never D: from a stale copy.
async function twoTabs(browser, server) {
  const title = runNative('wait 200\nsnap title\nwait 10\nsnap title2\n', 'tabs-title');
  const last = await openPage(browser, pageUrl(server, `?seed=${SEED}`));
  const files = await openPage(browser, pageUrl(server));
  // A tab behind others waits for its animation frames: each is brought to the front to start.
  const started = async (tab) => {
    await tab.bringToFront();
    await tab.waitForFunction(() => window.wtp1 && wtp1.running, { timeout: 60000 });
  };
  for (const tab of [last, files]) await started(tab);
  const tabs = await Promise.all([
    winScript('Kim', 'key Space\nwait 60\nkey Esc\nwait 200\n', 'wait 2000\n'),
    winScript('Lea', STAY_AT_THE_LIST, 'wait 2000\n'),
  ].map((script) => openPage(browser, pageUrl(server, scriptQuery(script)))));
  for (const tab of tabs) await started(tab);
  assert.equal(await files.evaluate(
    async () => (await wtp1.addFiles([new File([new Uint8Array(64)], 'MINE.FLI')])).kept.length), 1);
  await files.close();
  for (const tab of tabs) {
    assert.equal(await tab.evaluate(() => wtp1.snaps.list === undefined), true,
      'a tab had won before the file was added: its copy of D: was not stale');
  }
  // A tab behind others runs its timers slowly: each is brought to the front to be waited for.
  await tabs[0].bringToFront();
  await waitForSnap(tabs[0], 'list');
  await tabs[0].waitForFunction(() => wtp1.exitCode !== null, { timeout: 60000 });
  assert.equal(await tabs[0].evaluate(() => wtp1.exitCode), 0);
  await tabs[1].bringToFront();
  assert.equal(await waitForSnap(tabs[1], 'list'), null, 'the second tab ended before the reload');

  await last.bringToFront();
  await expectScreen(last, path.join(title, 'caps'), 'title');
  assert.ok(await waitForScreen(last, 'title', 30000), 'the last tab shows no title');
  await typeKeys(last, ['Escape']);
  await last.waitForFunction(() => wtp1.exitCode !== null, { timeout: 20000 });
  assert.equal(await last.evaluate(() => wtp1.exitCode), 0);

  const after = await visit(tabs[1], server);
  assert.deepEqual(after.user, ['MINE.FLI'], 'the file another tab added to D:');
  assertPlaces(after.hiscores, ['Kim', 'Lea'], 'after the tabs');
  for (const tab of [last, ...tabs]) await tab.close();
}

// A real puzzle at the game's own pace, reached and solved with the browser's key events: the
// canvas changes picture at least 17 times a second (the game's frame is a timer tick, 18.2 a
// second), keys typed 80 ms apart are all taken, and the zoom after the solve takes at most
// 1.5 times as long as the native game's.
async function frameRate(browser, server) {
  step('the native game on the way to the puzzle and through its solve');
  const native = puzzle.nativeReference(nativeDir, work);
  step('the page from the title to the puzzle');
  const page = await openPage(browser, pageUrl(server, `?seed=${puzzle.SEED}`), puzzle.watchCanvas);
  await puzzle.installScreens(page, native.screens);
  await puzzle.reachPuzzle(page);
  step('counting the pictures of the puzzle');
  const seconds = 6;
  const sound = () => page.evaluate(() => ({ at: performance.now(), state: wtp1.audio.context?.state,
    pulled: wtp1.audio.pulled, starved: wtp1.audio.starved }));
  const soundBefore = await sound();
  const rate = await puzzle.changesPerSecond(page, seconds * 1000);
  const soundAfter = await sound();
  console.log(`the canvas changed picture ${rate.toFixed(1)} times a second in play (over ${seconds} s)`);
  assert.ok(rate >= 17, `the puzzle runs at ${rate.toFixed(1)} pictures a second, not at least 17`);
  // The keys started the sound: meanwhile it played on at its rate, without running dry.
  const played = ((soundAfter.pulled - soundBefore.pulled) * 1000) / (soundAfter.at - soundBefore.at);
  const starved = soundAfter.starved - soundBefore.starved;
  console.log(`the sound: ${played.toFixed(0)} samples a second, ${starved} render quanta short`);
  assert.equal(soundAfter.state, 'running');
  // The node reports about 4 times a second: the count is known to a quarter of a second.
  assert.ok(Math.abs(played - 11048) < 11048 * 0.1, 'the sound does not play at 11,048 samples a second');
  assert.ok(starved <= 2, 'the sound ran dry during play');

  // The solution with the arrow keys and Enter, a key every 80 ms (held 40 ms), as a quick hand
  // types: one lost key leaves the puzzle unsolved. The solved picture is the animation whole,
  // with the clock.
  step('solving the puzzle with keys');
  const keys = puzzle.solvingKeys(nativeDir);
  const typedFrom = await page.evaluate(() => window.canvasWatch.keys.length);
  await puzzle.typeKeys(page, keys, { holdMs: 40, everyMs: 80 });
  const apart = await page.evaluate((from) => {
    const times = window.canvasWatch.keys.slice(from).map((k) => k.at);
    return (times[times.length - 1] - times[0]) / (times.length - 1);
  }, typedFrom);
  assert.ok(apart <= 100, `the keys came ${apart.toFixed(0)} ms apart, not a quick hand's pace`);
  assert.ok(await puzzle.waitForScreen(page, 'solved', 5000, 0.9),
    `the ${keys.length} keys typed ${apart.toFixed(0)} ms apart did not solve the puzzle: some ` +
    'were lost');
  console.log(`${keys.length} keys typed ${apart.toFixed(0)} ms apart solved the puzzle`);

  // Enter on the solved picture starts the zoom; it has ended when only the 10 rows under it
  // are still coloured.
  step('the zoom after the solve');
  await sleep(1000);
  await page.keyboard.press('Enter', { delay: 50 });
  await sleep(5000);
  const zoomMs = await page.evaluate((zoomedOut) => {
    const w = window.canvasWatch;
    const enter = w.keys.filter((k) => k.code === 'Enter').pop().at;
    const end = w.changes.find((c) => c.at > enter && c.coloured <= zoomedOut);
    return end ? end.at - enter : null;
  }, puzzle.ZOOMED_OUT);
  assert.notEqual(zoomMs, null, 'no zoom within 5 s of the Enter on the solved picture');
  console.log(`the zoom after the solve: ${zoomMs.toFixed(0)} ms (the native game ` +
    `${native.zoomMs.toFixed(0)} ms)`);
  assert.ok(zoomMs <= 1.5 * native.zoomMs, 'the zoom takes more than 1.5 times the native time');
  await page.close();
}

// --- the page as an installed app, offline --------------------------------------------------

// Whether a service worker keeps the page's files within the time; false where the page has none.
async function offlineReady(page, timeout = 60000) {
  step('waiting for the service worker to keep the page');
  return page.evaluate((ms) => Promise.race([window.wtp1Offline?.ready ?? false,
    new Promise((resolve) => setTimeout(() => resolve(false), ms))]), timeout);
}

const pageCaches = (page) => page.evaluate(async () => (await caches.keys()).sort());

// The width and height of a PNG, from its header; null for what is no PNG.
function pngSize(bytes) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (bytes.length < 24 || !bytes.subarray(0, 8).equals(signature) ||
      bytes.toString('latin1', 12, 16) !== 'IHDR') return null;
  return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
}

// Chromium's own check finds the page installable: a manifest without errors, its icons PNGs of
// the sizes it names, served with the types browsers want.
async function installable(browser, server) {
  const page = await openPage(browser, pageUrl(server));
  await page.waitForFunction(() => window.wtp1 && wtp1.running, { timeout: 60000 });
  console.log(`the worker keeps the page: ${await offlineReady(page)}`);
  const cdp = await page.createCDPSession();
  const manifest = await cdp.send('Page.getAppManifest');
  console.log(`manifest ${manifest.url || '(none)'}, errors ${JSON.stringify(manifest.errors)}`);
  assert.ok(manifest.url.endsWith('/wtp1.webmanifest'), 'the page links no manifest');
  assert.deepEqual(manifest.errors, [], 'the manifest has errors');
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, [], 'Chromium does not find the page installable');

  // Chromium's reading of it, and what it does not show of it from the file.
  const parsed = manifest.manifest;
  assert.equal(parsed.name, 'WTP1 – Wimmo Tolvaris Puzzle');
  assert.equal(parsed.name, await page.title(), 'the app is named otherwise than the page');
  assert.equal(JSON.parse(manifest.data).short_name, 'WTP1');
  assert.equal(parsed.display, 'kFullscreen');
  assert.equal(new URL(parsed.startUrl).pathname, '/index.html');
  assert.equal(new URL(parsed.scope).pathname, '/');
  const sizes = parsed.icons.map((icon) => icon.sizes).sort();
  assert.deepEqual(sizes, ['192x192', '512x512'], 'the icons the manifest names');
  for (const icon of parsed.icons) {
    const response = await fetch(icon.url);
    assert.equal(response.headers.get('content-type'), 'image/png', `${icon.url}: its type`);
    assert.equal(pngSize(Buffer.from(await response.arrayBuffer())), icon.sizes,
      `${icon.url} is no PNG of the size its entry says`);
  }
  for (const [file, type] of [['wtp1.webmanifest', 'application/manifest+json'],
    ['wtp1.wasm', 'application/wasm'], ['wtp1_sw.js', 'text/javascript']]) {
    const response = await fetch(`${server.url}/${file}`);
    assert.equal(response.headers.get('content-type'), type, `the type ${file} is served with`);
  }
  await page.close();
}

// Once the page has run and its worker keeps it, it plays without its server: reloaded, and
// opened by its folder's address; the player's files are still on D:.
async function offline(browser, server) {
  const title = runNative('wait 200\nsnap title\nwait 10\nsnap title2\n', 'offline-title');
  const page = await openPage(browser, pageUrl(server, `?seed=${SEED}`));
  await page.waitForFunction(() => window.wtp1 && wtp1.running, { timeout: 60000 });
  const kept = await page.evaluate(
    async () => (await wtp1.addFiles([new File([new Uint8Array(64)], 'MINE.FLI')])).stored);
  assert.equal(kept, true, 'the file for D: was not stored');
  // Not an assertion: without a worker the test goes on to the real fault, the page offline.
  console.log(`the worker keeps the page: ${await offlineReady(page)}`);
  console.log(`caches: ${JSON.stringify(await pageCaches(page))}`);

  step('the server stopped, the browser offline');
  server.stop();
  await page.setOfflineMode(true);
  // Nor does the browser's HTTP cache help: the addresses are new to it, and it is off.
  await page.setCacheEnabled(false);
  for (const address of [pageUrl(server, `?seed=${SEED}&offline`), `${server.url}/`]) {
    step(`opening ${address} offline`);
    try {
      await page.goto(address);
    } catch (e) {
      throw new Error(`the page did not load without its server: ${e.message}`);
    }
    await expectScreen(page, path.join(title, 'caps'), 'title');
    await page.waitForFunction(() => window.wtp1 && wtp1.running, { timeout: 60000 });
    await untilScreen(page, 'title', 60000);
    const after = await page.evaluate(async () => ({
      controlled: navigator.serviceWorker.controller !== null,
      user: Module.FS.readdir('/user').filter((n) => n !== '.' && n !== '..'),
      worklet: await wtp1.audio.ready?.then(() => 'loaded', (e) => e.message),
    }));
    console.log(`offline: ${JSON.stringify(after)}`);
    assert.ok(after.controlled, 'the worker does not serve the page');
    assert.deepEqual(after.user, ['MINE.FLI'], 'the player\'s file on D: is gone');
    assert.equal(after.worklet, 'loaded', 'the sound\'s worklet did not load offline');
  }
  await page.close();
}

// cmake -P service_worker.cmake over the page files in `dir`, as the build runs it: the version.
function makeWorker(dir, files) {
  execFileSync(process.env.WTP1_CMAKE || 'cmake', [`-DDIR=${dir}`, `-DFILES=${files.join(',')}`,
    `-DTEMPLATE=${path.join(sourceDir, 'web/wtp1_sw.js.in')}`, `-DOUT=${path.join(dir, 'wtp1_sw.js')}`,
    '-P', path.join(sourceDir, 'src/web/service_worker.cmake')], { stdio: ['ignore', 'ignore', 'pipe'] });
  return workerVersion(dir);
}
const workerVersion = (dir) => workerFiles(dir).version;

function copyPage(files) {
  const dir = fs.mkdtempSync(path.join(work, 'page-'));
  for (const file of [...files, 'wtp1_sw.js']) fs.copyFileSync(path.join(webDir, file), path.join(dir, file));
  return dir;
}

// The page asks its registration for an update: what became of the new worker ('installed' and
// waiting, or 'redundant' for a failed install), or 'none' when there was no new one. The page's
// game keeps its main thread busy: a worker may be done before the page hears of it.
async function updateWorker(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    const outcome = new Promise((resolve) => {
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        if (!worker) {
          resolve(registration.waiting ? 'installed' : 'redundant');
          return;
        }
        const settled = () => {
          if (worker.state !== 'installing') resolve(worker.state);
        };
        worker.addEventListener('statechange', settled);
        settled();
      }, { once: true });
      setTimeout(() => resolve('none'), 30000);
    });
    await registration.update().catch(() => {});
    return outcome;
  });
}

// A new build replaces the old one: its version changes with any byte of a page file, its worker
// installs only from a server that has all its files, waits while a tab runs the old one, and
// then serves the new files and removes the old cache; what the player stored stays.
async function update(browser, server) {
  step('the version of the page files');
  const { files, version } = workerFiles(webDir);
  const first = copyPage(files);
  assert.equal(makeWorker(first, files), version, 'the version differs from the build\'s');
  const second = copyPage(files);
  const wasm = fs.readFileSync(path.join(second, 'wtp1.wasm'));
  wasm[wasm.length - 1] ^= 1;
  fs.writeFileSync(path.join(second, 'wtp1.wasm'), wasm);
  assert.notEqual(makeWorker(second, files), version, 'a changed byte of wtp1.wasm kept the version');
  fs.rmSync(path.join(second, 'wtp1.data'));
  assert.throws(() => makeWorker(second, files), /wtp1\.data\s+is\s+missing/,
    'a worker was made without one of the page files');
  fs.rmSync(second, { recursive: true });
  server.stop();

  // The server answers "not modified" for a file of the same second: each change is later.
  let changes = 0;
  const later = (file) => {
    const at = Date.now() / 1000 + 10 * ++changes;
    fs.utimesSync(file, at, at);
  };
  const change = (file, bytes) => {
    fs.writeFileSync(file, bytes);
    later(file);
  };
  const served = await serve(first);
  const page = await openPage(browser, pageUrl(served));
  await page.waitForFunction(() => window.wtp1 && wtp1.running, { timeout: 60000 });
  assert.equal(await offlineReady(page), true, 'no worker keeps the page');
  // The first visit came from the server; from the second on the worker serves the tab.
  await page.reload();
  await page.waitForFunction(() => window.wtp1 && wtp1.running, { timeout: 60000 });
  assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true);
  const oldCaches = await pageCaches(page);
  assert.equal(oldCaches.length, 1, `the caches: ${oldCaches}`);
  assert.ok(oldCaches[0].endsWith(version), `the cache is not named by the version: ${oldCaches}`);
  assert.equal(await page.evaluate(
    async () => (await wtp1.addFiles([new File([new Uint8Array(64)], 'MINE.FLI')])).stored), true);

  step('a new build whose worker is on the server before its files');
  const script = path.join(first, 'wtp1_page.js');
  const oldScript = fs.readFileSync(script);
  const newScript = Buffer.concat([oldScript, Buffer.from('\nwindow.wtp1NewBuild = true;\n')]);
  change(script, newScript);
  const newVersion = makeWorker(first, files);
  later(path.join(first, 'wtp1_sw.js'));
  change(script, oldScript);
  assert.equal(await updateWorker(page), 'redundant', 'a worker installed over files of another build');
  assert.deepEqual(await pageCaches(page), oldCaches, 'the failed install left a cache or took one');

  step('the new build whole on the server');
  change(script, newScript);
  assert.equal(await updateWorker(page), 'installed', 'the new build\'s worker did not install');
  const both = await pageCaches(page);
  assert.equal(both.length, 2, `the caches while the new worker waits: ${both}`);
  assert.ok(both.some((name) => name.endsWith(newVersion)));
  // The tab that runs the old build goes on getting its files (a file it loads late, as the
  // sound's worklet at the first key) although the server has the new ones.
  assert.equal(await page.evaluate(async () => (await (await fetch('wtp1_page.js')).text())
    .includes('wtp1NewBuild')), false, 'a tab of the old build got a file of the new one');
  // A reload too: the old document is still there when its successor asks for the page.
  await page.reload();
  await page.waitForFunction(() => window.wtp1 && wtp1.running, { timeout: 60000 });
  assert.equal(await page.evaluate(() => window.wtp1NewBuild), undefined,
    'the new build took over at a reload of the tab that ran the old one');

  step('the next visit, after the tab has closed');
  await page.close();
  let next = null;
  // The browser lets the new worker take over once it has seen the last tab go.
  for (let attempt = 1; attempt <= 10; ++attempt) {
    next = await openPage(browser, pageUrl(served));
    await next.waitForFunction(() => window.wtp1 && wtp1.running, { timeout: 60000 });
    if (await next.evaluate(() => window.wtp1NewBuild === true)) break;
    console.log(`visit ${attempt}: still the old build`);
    await next.close();
    next = null;
    await sleep(500);
  }
  assert.ok(next, 'the new build did not come on a new visit');
  assert.deepEqual(await pageCaches(next), both.filter((name) => name.endsWith(newVersion)),
    'the old build\'s cache was not removed');
  assert.deepEqual(await next.evaluate(() => Module.FS.readdir('/user').filter((n) => !n.startsWith('.'))),
    ['MINE.FLI'], 'the player\'s file on D: did not survive the new build');
  await next.close();
  served.stop();
}

// --- the page's language -------------------------------------------------------------------

// A whole game in German, in a browser whose language is German.
async function wholeGameInGerman(_browser, server) {
  const { browser } = await launch(undefined, [], 'de-DE');
  try {
    await wholeGame(browser, server, 'de');
  } finally {
    await closeBrowser(browser);
  }
}

// Opens the page as a browser of these languages sees it, with the bar's choice stored before
// (none: null); the tab's reloads find what the page itself stored.
async function openAs(browser, url, languages, stored) {
  return openPage(browser, url, (langs, kept) => {
    Object.defineProperty(navigator, 'languages', { get: () => langs });
    if (sessionStorage.getItem('wtp1-test-opened')) return;
    sessionStorage.setItem('wtp1-test-opened', '1');
    if (kept) localStorage.setItem('wtp1-lang', kept);
    else localStorage.removeItem('wtp1-lang');
  }, languages, stored);
}

// What the page and the game speak: the game's option, the page's lang and one of its texts.
async function spoken(page) {
  await page.waitForFunction(() => window.Module && Module.arguments, { timeout: 10000 });
  return page.evaluate(() => {
    const args = Module.arguments;
    return { game: args[args.indexOf('--lang') + 1], html: document.documentElement.lang,
      button: document.getElementById('remove').textContent,
      pressed: document.querySelector('#lang button[aria-pressed="true"]')?.dataset.lang };
  });
}
const REMOVE_BUTTON = { de: 'Meine Dateien entfernen', en: 'Remove my files' };

// The address's language, else the choice stored on the bar, else the browser's first of
// German and English, else English.
const LANGUAGE_CASES = [
  { browser: ['en-GB', 'en'], game: 'en' },
  { browser: ['de-AT', 'de'], game: 'de' },
  { browser: ['fr-CH', 'de-CH', 'en'], game: 'de' },
  { browser: ['fr-FR', 'it'], game: 'en' },
  { browser: [], game: 'en' },
  { browser: ['de-DE'], address: 'en', game: 'en' },
  { browser: ['en-US'], address: 'de', game: 'de' },
  { browser: ['de-DE'], address: 'xx', game: 'de' },
  { browser: ['en-US'], stored: 'de', game: 'de' },
  { browser: ['de-DE'], stored: 'en', address: 'de', game: 'de' },
];

// The screens of the language's native run the page shows after its start.
const LANGUAGE_SCRIPT = 'wait 150\nsnap title\nwait 50\nkey B\nwait 30\nsnap select\nwait 20000\n';
async function expectGameIn(page, lang) {
  await page.waitForFunction(() => window.wtp1 && wtp1.snaps.select, { timeout: 60000, polling: 200 });
  const snaps = await page.evaluate(() => Object.fromEntries(['title', 'select'].map((name) => {
    const s = wtp1.snaps[name];
    return [name, { width: s.width, height: s.height, pixels: Array.from(s.pixels),
      palette: Array.from(s.palette) }];
  })));
  const native = runNative(LANGUAGE_SCRIPT.replace('wait 20000\n', ''), 'lang-' + lang, undefined, lang);
  assertSameCaptures(path.join(native, 'caps'), snaps, ['title', 'select']);
}

async function language(browser, server) {
  for (const c of LANGUAGE_CASES) {
    step(`the page as ${JSON.stringify(c)} opens it`);
    const query = c.address ? `?lang=${c.address}` : '';
    const page = await openAs(browser, pageUrl(server, query), c.browser, c.stored ?? null);
    assert.deepEqual(await spoken(page),
      { game: c.game, html: c.game, button: REMOVE_BUTTON[c.game], pressed: c.game },
      JSON.stringify(c));
    await page.close();
  }

  step('a German browser: the game in German');
  const page = await openAs(browser, pageUrl(server, scriptQuery(LANGUAGE_SCRIPT)), ['de-DE'],
    null);
  await expectGameIn(page, 'de');
  step('EN on the bar while the game runs: the page asks, then starts the game again');
  await page.click('#lang button[data-lang="en"]');
  assert.deepEqual(await spoken(page), { game: 'de', html: 'en', button: REMOVE_BUTTON.en,
    pressed: 'en' }, 'the page changes at once, the game not before it starts again');
  assert.equal(await page.evaluate(() => document.getElementById('restart').hidden), false,
    'the page did not ask before starting the game again');
  await Promise.all([page.waitForNavigation(), page.click('#restart-now')]);
  await expectGameIn(page, 'en');
  assert.equal(await page.evaluate(() => localStorage.getItem('wtp1-lang')), 'en');

  step('DE, to take effect at the next start: the game stays English until the reload');
  await page.click('#lang button[data-lang="de"]');
  await page.click('#restart-later');
  await sleep(500);
  assert.deepEqual(await spoken(page), { game: 'en', html: 'de', button: REMOVE_BUTTON.de,
    pressed: 'de' });
  await page.reload();
  assert.equal((await spoken(page)).game, 'de', 'the choice was not remembered across a reload');
  await page.close();
}

// A hiscore being stored when the player changes the language is stored before the game
// starts again: the store of the save folder is held back here to make that moment long.
async function languageKeepsTheHiscore(browser, server) {
  const script = toSetUpPage + nineAndStart + solvingClicks() +
    'wait 20\nkey Enter\nwait 60\ntype Tester\nwait 3\nkey Enter\nwait 20000\n';
  const page = await openAs(browser, pageUrl(server, scriptQuery(script)), ['de-DE'], null);
  await page.waitForFunction(() => window.wtp1 && wtp1.running, { timeout: 20000 });
  await page.evaluate(() => {
    const idbfs = Module.FS.filesystems.IDBFS;
    const store = idbfs.syncfs.bind(idbfs);
    idbfs.syncfs = (mount, populate, done) => {
      const list = Module.FS.analyzePath('/save/hitliste.dat').exists
        ? Module.FS.readFile('/save/hitliste.dat', { encoding: 'utf8' }) : '';
      if (populate || mount.mountpoint !== '/save' || !list.includes('Tester')) {
        return store(mount, populate, done);
      }
      window.savingStarted = true;
      return setTimeout(() => store(mount, populate, done), 2000);
    };
  });
  step('the game saves the hiscore');
  await page.waitForFunction(() => window.savingStarted, { timeout: 90000, polling: 50 });
  await page.click('#lang button[data-lang="en"]');
  await Promise.all([page.waitForNavigation({ timeout: 30000 }), page.click('#restart-now')]);
  await page.waitForFunction(() => window.wtp1 && wtp1.ready, { timeout: 20000 });
  const list = await page.evaluate(() => wtp1.readFile('/save/hitliste.dat'));
  assert.match(list ?? '', /"Tester",\d+/, 'the hiscore stored as the language changed is lost');
  await page.close();
}

// The video cases live in video_import.mjs, with what they use of this file.
function withHelpers(body) {
  const helpers = { work, nativeDir, step, skip, openPage, pageUrl, runNative, runInPage,
    assertSameCaptures, PHONE, PHONE_AGENT, tapAt, centreOf };
  return (browser, server) => body(helpers, browser, server);
}

(async () => {
  stopOnSignals(() => currentStep);
  const cases = { 'whole-game': wholeGame, 'whole-game-de': wholeGameInGerman, language,
    'language-keeps-hiscore': languageKeepsTheHiscore, 'real-input': realInput, 'saves-and-drops': savesAndDrops,
    'failed-store': failedStore, loading, 'play-again': playAgain,
    'esc-pointer-locked': escWithPointerLocked, 'own-files': ownFiles,
    'reload-keeps-place': reloadKeepsPlace, 'two-tabs': twoTabs, 'frame-rate': frameRate,
    touch: touchGame, installable, offline, update, 'script-from-elsewhere': scriptFromElsewhere,
    'video-import': withHelpers(videoImport), 'video-refused': withHelpers(videoRefused),
    'video-phone': withHelpers(videoOnPhone) };
  const body = cases[caseName];
  if (!body) {
    console.error(`unknown case '${caseName}'`);
    process.exit(2);
  }
  let status = 0;
  let browser = null;
  let server = null;
  try {
    if (!findChromium()) skip('no chromium on PATH');
    if (!fs.existsSync(path.join(webDir, 'wtp1.wasm'))) skip(`no page built in ${webDir} (make web)`);
    server = await serve(webDir);
    ({ browser } = await launch());
    await body(browser, server);
    console.log(`1 passed, 0 failed: ${caseName}`);
  } catch (e) {
    if (e instanceof Skip) {
      status = SKIP;
      console.log(`SKIPPED: ${e.message}`);
    } else {
      status = 1;
      console.log(`while ${currentStep}:`);
      console.log(e.stack ?? String(e));
      console.log(`0 passed, 1 failed: ${caseName}`);
    }
  } finally {
    if (browser) await closeBrowser(browser);
    server?.stop();
    if (process.env.WTP1_KEEP_TEST_FILES) console.log('test files kept in', work);
  }
  process.exit(status);
})();
