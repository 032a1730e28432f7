// `make bench`: the page's cost while a puzzle runs, beside a plain page that draws a 320x200
// palette picture at 18.2 Hz at the same size (plain_picture.html), side by side in one run:
// each in a headless chromium of its own, measured over the same seconds.
//   node bench_page.mjs WEB_DIR NATIVE_BUILD_DIR
// Prints the CPU of all of each browser's processes, their ratio and the game's frames a second.
// A measurement, not a test: it exits 0 and says so where the page or chromium is missing.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { closeBrowser, findChromium, launch, serve, treeCpuTicks } from './browser.mjs';
import { SEED, installScreens, nativeReference, reachPuzzle, sleep } from './puzzle_play.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [webDir, nativeDir] = process.argv.slice(2);
const ROUNDS = Number(process.env.WTP1_BENCH_ROUNDS ?? 5);
const ROUND_MS = Number(process.env.WTP1_BENCH_SECONDS ?? 10) * 1000;

function skip(why) {
  console.log(`page versus plain picture: skipped, ${why}`);
  process.exit(0);
}

(async () => {
  if (!findChromium()) skip('no chromium on PATH');
  if (!webDir || !fs.existsSync(path.join(webDir, 'wtp1.wasm'))) skip(`no page built in ${webDir} (make web)`);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'wtp1-bench-'));
  const server = await serve(webDir);
  const game = await launch();
  const plain = await launch();
  try {
    const { screens } = nativeReference(nativeDir, work);
    const page = await game.browser.newPage();
    page.on('pageerror', (e) => console.log('page error:', e.message));
    await page.goto(`${server.url}/index.html?seed=${SEED}${process.env.WTP1_BENCH_QUERY ?? ''}`);
    await installScreens(page, screens);
    await reachPuzzle(page);
    const size = await page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { w: Math.round(r.width), h: Math.round(r.height) };
    });
    const yardstick = await plain.browser.newPage();
    await yardstick.goto(`file://${path.join(here, 'plain_picture.html')}?w=${size.w}&h=${size.h}`);
    await sleep(2000);

    const hz = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
    const gamePid = game.browser.process().pid;
    const plainPid = plain.browser.process().pid;
    const rounds = [];
    for (let round = 0; round < ROUNDS; ++round) {
      const frames0 = await page.evaluate(() => [wtp1.frames, performance.now()]);
      const plain0 = await yardstick.evaluate(() => plain.frames);
      const cpu0 = [treeCpuTicks(gamePid), treeCpuTicks(plainPid)];
      const t0 = process.hrtime.bigint();
      await sleep(ROUND_MS);
      const cpu1 = [treeCpuTicks(gamePid), treeCpuTicks(plainPid)];
      const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
      const frames1 = await page.evaluate(() => [wtp1.frames, performance.now()]);
      const plain1 = await yardstick.evaluate(() => plain.frames);
      const r = {
        gameCpu: (100 * (cpu1[0] - cpu0[0])) / hz / seconds,
        plainCpu: (100 * (cpu1[1] - cpu0[1])) / hz / seconds,
        fps: ((frames1[0] - frames0[0]) * 1000) / (frames1[1] - frames0[1]),
        plainFps: (plain1 - plain0) / seconds,
      };
      r.ratio = r.gameCpu / r.plainCpu;
      rounds.push(r);
      console.log(`round ${round + 1}: the game ${r.gameCpu.toFixed(1)} % of a core at ` +
        `${r.fps.toFixed(1)} frames/s, the plain page ${r.plainCpu.toFixed(1)} % at ` +
        `${r.plainFps.toFixed(1)} frames/s: ${r.ratio.toFixed(2)}x`);
    }
    // Over all rounds together: a round on a busy machine varies by a tenth or two.
    const mean = (key) => rounds.reduce((n, r) => n + r[key], 0) / rounds.length;
    const ratios = rounds.map((r) => r.ratio);
    console.log(`page versus plain picture (${size.w}x${size.h} on the screen, ${ROUNDS} rounds ` +
      `of ${ROUND_MS / 1000} s side by side, all of each chromium's processes):`);
    console.log(`  the game in a puzzle: ${mean('gameCpu').toFixed(1)} % of one core, ` +
      `${mean('fps').toFixed(1)} picture changes a second`);
    console.log(`  the plain page:       ${mean('plainCpu').toFixed(1)} % of one core, ` +
      `${mean('plainFps').toFixed(1)} pictures a second`);
    console.log(`  ratio: ${(mean('gameCpu') / mean('plainCpu')).toFixed(2)}x (rounds ` +
      `${Math.min(...ratios).toFixed(2)} to ${Math.max(...ratios).toFixed(2)})`);
  } finally {
    await closeBrowser(game.browser);
    await closeBrowser(plain.browser);
    server.stop();
    fs.rmSync(work, { recursive: true, force: true });
    for (const dir of [game.userDataDir, plain.userDataDir]) {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
})().catch((e) => {
  console.log(e.stack ?? String(e));
  process.exit(1);
});
