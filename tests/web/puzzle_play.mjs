// A real puzzle in the page, reached and solved with the browser's own key events, and what the
// canvas shows meanwhile: shared by the page test's frame-rate case and `make bench`.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { GAME_LANG } from './browser.mjs';
import { readIndexedPng } from './png.mjs';

export const SEED = 4711;
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The native game's screens on the way to the puzzle, each captured twice (NAME, NAME2) so that
// the pixels still in both can be looked for on the canvas; then the seed's puzzle of 9 pieces
// solved with the arrow keys and Enter, and the zoom after the solve, a capture each tick.
const SCREENS_SCRIPT = 'wait 200\nsnap title\nwait 10\nsnap title2\nkey B\nwait 40\nsnap select\n' +
  'wait 10\nsnap select2\nkey P\nwait 3\nkey 1\nwait 3\nkey Enter\nwait 30\nsnap setup\n' +
  'wait 10\nsnap setup2\nkey Enter\nwait 3\nkey Enter\nwait 3\nkey Down\nwait 3\nkey Down\n' +
  'wait 3\nkey Down\nwait 3\nkey Enter\nwait 10\nsnap play\nwait 20\nsnap play2\n';
const ZOOM_TICKS = 40;

// The page's keys from the title to a running puzzle, screen by screen.
export const TO_PUZZLE = [
  { keys: ['b'], screen: 'select' },
  { keys: ['p', '1', 'Enter'], screen: 'setup' },
  { keys: ['Enter', 'Enter', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter'], screen: 'play' },
];

// The slots to select, in pairs, that solve the seed's variant A game of 9 pieces.
function solvingSlots(nativeDir) {
  const out = execFileSync(path.join(nativeDir, 'tools/solving_swaps'), [String(SEED), '9'],
    { encoding: 'utf8' });
  return out.trim().split(/\s+/).map(Number);
}

// The arrow keys and Enter that solve it: the pointer starts on slot 0, an arrow moves it one
// tile, Enter selects (the second of a pair swaps).
export function solvingKeys(nativeDir) {
  const keys = [];
  let at = 0;
  for (const slot of solvingSlots(nativeDir)) {
    const dx = (slot % 3) - (at % 3);
    const dy = Math.floor(slot / 3) - Math.floor(at / 3);
    for (let i = 0; i < Math.abs(dx); ++i) keys.push(dx > 0 ? 'ArrowRight' : 'ArrowLeft');
    for (let i = 0; i < Math.abs(dy); ++i) keys.push(dy > 0 ? 'ArrowDown' : 'ArrowUp');
    keys.push('Enter');
    at = slot;
  }
  return keys;
}

const SCRIPT_KEY = { ArrowRight: 'Right', ArrowLeft: 'Left', ArrowDown: 'Down', ArrowUp: 'Up' };

// How many non-black pixels the last step of the zoom leaves: the 10 rows under it.
export const ZOOMED_OUT = 320 * 10;

function nonBlackPixels(png) {
  let n = 0;
  for (const v of png.pixels) {
    const p = v * 3;
    if (png.palette[p] !== 0 || png.palette[p + 1] !== 0 || png.palette[p + 2] !== 0) ++n;
  }
  return n;
}

// Runs the native headless host (virtual clock) on the way to the puzzle and through its solve
// by keys; the still pixels of each screen, and the time from the Enter on the solved picture
// to the zoom's end (the first capture with at most ZOOMED_OUT coloured pixels), in ms.
export function nativeReference(nativeDir, work) {
  const dir = path.join(work, 'native-puzzle');
  fs.mkdirSync(path.join(dir, 'caps'), { recursive: true });
  fs.mkdirSync(path.join(dir, 'd'), { recursive: true });
  let script = SCREENS_SCRIPT;
  for (const key of solvingKeys(nativeDir)) script += `key ${SCRIPT_KEY[key] ?? key}\nwait 1\n`;
  script += 'wait 20\nsnap solved\nwait 10\nsnap solved2\nkey Enter\n';
  for (let i = 0; i < ZOOM_TICKS; ++i) script += `snap zoom${i}\nwait 1\n`;
  fs.writeFileSync(path.join(dir, 'script.txt'), script);
  execFileSync(path.join(nativeDir, 'game/wtp1'), ['--headless', '--lang', GAME_LANG,
    '--seed', String(SEED), '--script', path.join(dir, 'script.txt'), '--capture', path.join(dir, 'caps'),
    '--save-dir', path.join(dir, 'save'), '--drive', 'D=' + path.join(dir, 'd')],
  { stdio: 'inherit' });
  const caps = path.join(dir, 'caps');
  const screens = {};
  for (const name of ['title', 'select', 'setup', 'play', 'solved']) {
    const a = readIndexedPng(path.join(caps, name + '.png'));
    const b = readIndexedPng(path.join(caps, name + '2.png'));
    const still = [];
    for (let i = 0; i < a.pixels.length; ++i) {
      if (a.pixels[i] !== b.pixels[i]) continue;
      const p = a.pixels[i] * 3;
      still.push(i, a.palette[p], a.palette[p + 1], a.palette[p + 2]);
    }
    screens[name] = still;
  }
  // `key Enter` presses, and one tick later the first capture is taken: capture i shows the
  // screen i + 1 ticks after the press. The zoom ended within the tick before it.
  let zoomMs = null;
  for (let i = 0; i < ZOOM_TICKS && zoomMs === null; ++i) {
    if (nonBlackPixels(readIndexedPng(path.join(caps, `zoom${i}.png`))) <= ZOOMED_OUT) {
      zoomMs = ((i + 0.5) * 65536 * 1000) / 1193182;
    }
  }
  if (zoomMs === null) throw new Error('the native game showed no zoom after the solve');
  return { screens, zoomMs };
}

export async function installScreens(page, screens) {
  await page.evaluate((s) => { window.expected = s; }, screens);
}

// The share of a screen's still pixels that the canvas shows in their colours (run in the page).
export function canvasShare(screen) {
  const canvas = document.getElementById('canvas');
  if (canvas.width !== 320) return 0;
  const rgba = canvas.getContext('2d').getImageData(0, 0, 320, 200).data;
  const still = window.expected[screen];
  let same = 0;
  for (let k = 0; k < still.length; k += 4) {
    const i = still[k] * 4;
    if (rgba[i] === still[k + 1] && rgba[i + 1] === still[k + 2] && rgba[i + 2] === still[k + 3]) {
      ++same;
    }
  }
  return same / (still.length / 4);
}

export async function waitForScreen(page, name, timeout, least = 0.97) {
  try {
    await page.waitForFunction(`(${canvasShare})('${name}') >= ${least}`, { timeout, polling: 200 });
    return true;
  } catch {
    return false;
  }
}

// Keys as a hand types them: held holdMs, the next one gapMs after the release. With everyMs
// each key goes down at its own moment, a key every everyMs from the first: a busy machine's
// slow round trips to the browser then shorten the gaps instead of slowing the pace.
export async function typeKeys(page, keys, { holdMs = 90, gapMs = 200, everyMs = null } = {}) {
  const start = Date.now();
  for (const [i, key] of keys.entries()) {
    await page.keyboard.press(key, { delay: holdMs });
    await sleep(everyMs === null ? gapMs : Math.max(0, start + (i + 1) * everyMs - Date.now()));
  }
}

// From the title to a running puzzle. A screen may drop keys while it is still being built, as
// on the PC: its keys are typed again, up to 3 times.
export async function reachPuzzle(page) {
  await page.waitForFunction(() => window.wtp1 && wtp1.running, { timeout: 20000 });
  if (!(await waitForScreen(page, 'title', 20000))) throw new Error('the title did not come');
  for (const { keys, screen } of TO_PUZZLE) {
    let reached = false;
    for (let attempt = 0; attempt < 3 && !reached; ++attempt) {
      await typeKeys(page, keys);
      reached = await waitForScreen(page, screen, 6000);
    }
    if (!reached) {
      const share = await page.evaluate(`(${canvasShare})('${screen}')`);
      throw new Error(`the page did not reach the screen '${screen}' (${(share * 100).toFixed(1)} %)`);
    }
  }
}

// Watches the canvas at every animation frame of the page: the times at which its picture
// changed, each with the number of pixels that are not black, and the times of the key presses.
// Run in the page, before its own scripts (the canvas is looked up once it is there).
export function watchCanvas() {
  const watch = { changes: [], keys: [], previous: null };
  window.canvasWatch = watch;
  window.addEventListener('keydown', (e) => watch.keys.push({ code: e.code, at: e.timeStamp }),
    { capture: true });
  let context = null;
  const look = (at) => {
    const canvas = document.getElementById('canvas');
    if (window.wtp1 && canvas && canvas.width === 320 && canvas.height === 200) {
      context = context ?? canvas.getContext('2d');
      const words = new Uint32Array(context.getImageData(0, 0, 320, 200).data.buffer);
      const previous = watch.previous;
      let changed = previous === null;
      for (let i = 0; !changed && i < words.length; ++i) changed = words[i] !== previous[i];
      if (changed) {
        let coloured = 0;
        for (let i = 0; i < words.length; ++i) coloured += (words[i] & 0xFFFFFF) !== 0 ? 1 : 0;
        watch.changes.push({ at, coloured });
        watch.previous = words;
      }
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

// Picture changes a second that the watcher saw over the last `ms` milliseconds from now on.
export async function changesPerSecond(page, ms) {
  const from = await page.evaluate(() => performance.now());
  await sleep(ms);
  return page.evaluate((start) => {
    const until = performance.now();
    const n = window.canvasWatch.changes.filter((c) => c.at > start && c.at <= until).length;
    return (n * 1000) / (until - start);
  }, from);
}
