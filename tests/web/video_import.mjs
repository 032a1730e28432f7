// The page's video import, as a player meets it: a clip that ffmpeg makes here, picked through
// the page's file input (or tapped on a phone), made an FLI on D: that the game lists and plays
// as the native game plays the same file, at the quality of the native `wtpfli import`.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { readIndexedPng } from './png.mjs';

const TICKS_PER_SECOND = 1193182 / 65536;

export function makeClip(t, name, filter, seconds, extra = []) {
  const clip = path.join(t.work, name);
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', filter, '-t', String(seconds),
    '-pix_fmt', 'yuv420p', ...extra, clip]);
  return clip;
}

function haveFfmpeg() {
  try {
    execFileSync('ffmpeg', ['-version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// Runs the import of `clip` from the panel's start button on; what the page said of it.
async function importThroughPage(page, clip, { fit = 'crop', tap = null } = {}) {
  await page.waitForSelector('#video-panel:not([hidden])', { timeout: 10000 });
  if (fit !== 'crop') await page.select('#video-fit', fit);
  // The longest wait between two animation frames of the page while the import runs.
  await page.evaluate(() => {
    delete window.wtp1.lastVideo;
    window.frameGaps = { last: performance.now(), longest: 0 };
    const tick = (now) => {
      frameGaps.longest = Math.max(frameGaps.longest, now - frameGaps.last);
      frameGaps.last = now;
      if (!window.wtp1.lastVideo) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const started = Date.now();
  if (tap) await tap('#video-start');
  else await page.click('#video-start');
  await page.waitForFunction(() => window.wtp1.lastVideo, { timeout: 180000, polling: 200 });
  const seconds = (Date.now() - started) / 1000;
  const result = await page.evaluate(() => ({
    ...wtp1.lastVideo, longestGap: frameGaps.longest,
    user: Module.FS.readdir('/user').filter((n) => !n.startsWith('.')),
  }));
  console.log(`the page: ${result.message} (${seconds.toFixed(1)} s, ${path.basename(clip)}, ` +
    `decoded by ${result.decodedBy}; frames the browser skipped: ${result.skipped ?? 0})`);
  return { ...result, seconds };
}

async function readFromPage(page, name) {
  const base64 = await page.evaluate((n) => {
    const bytes = Module.FS.readFile('/user/' + n);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }, name);
  return Buffer.from(base64, 'base64');
}

// --- quality -----------------------------------------------------------------------------------

// An FLI's frames as the game's own player shows them, RGB.
function framesOf(t, fli) {
  const dir = fs.mkdtempSync(path.join(t.work, 'frames-'));
  execFileSync(path.join(t.nativeDir, 'tools/wtpfli'), ['decode', fli, dir], { stdio: 'ignore' });
  return fs.readdirSync(dir).filter((n) => n.endsWith('.png')).sort().map((n) => {
    const png = readIndexedPng(path.join(dir, n));
    const rgb = new Uint8Array(png.pixels.length * 3);
    png.pixels.forEach((index, i) => rgb.set(png.palette.subarray(index * 3, index * 3 + 3), i * 3));
    return rgb;
  });
}

// The source at the ticks, cropped and scaled by ffmpeg as the fit asks.
function sourceAtTicks(clip, filter, rate, ticks) {
  const raw = execFileSync('ffmpeg', ['-v', 'error', '-i', clip, '-vf', filter, '-f', 'rawvideo',
    '-pix_fmt', 'rgb24', '-'], { maxBuffer: 1 << 30 });
  const size = 320 * 200 * 3;
  const frames = [];
  for (let k = 0; k < ticks; ++k) {
    const at = Math.min(Math.floor((k / TICKS_PER_SECOND) * rate + 1e-6), raw.length / size - 1);
    frames.push(raw.subarray(at * size, (at + 1) * size));
  }
  return frames;
}

function psnr(frames, reference) {
  const n = Math.min(frames.length, reference.length);
  let squares = 0;
  for (let f = 0; f < n; ++f) {
    const a = frames[f];
    const b = reference[f];
    for (let i = 0; i < a.length; ++i) squares += (a[i] - b[i]) ** 2;
  }
  const mse = squares / (n * frames[0].length);
  return 10 * Math.log10((255 * 255) / mse);
}

// --- the cases ---------------------------------------------------------------------------------

const SELECT_AND_PLAY = 'wait 200\nkey B\nwait 30\nsnap select\nkey P\nwait 3\nkey 1\nwait 3\n' +
  'key Enter\nwait 30\nsnap setup\nkey Enter\nwait 3\nkey Enter\nwait 3\nkey Down\nwait 3\n' +
  'key Down\nwait 3\nkey Down\nwait 3\nkey Enter\nwait 10\nsnap play\nwait 20\nsnap play2\n';

// A 16:9 zoom into the Mandelbrot set, 4 s: as VP9 WebM and H.264 MP4, which the page reads
// and decodes through WebCodecs, and as HEVC, VP9 and AV1 in MP4, which it decodes so where
// the browser has the codec (else a <video> element plays them, or the page says it cannot).
// Each is picked, imported, stored, and as close to its source as the native import of the
// same clip; the first one is listed and played from IndexedDB frame for frame as the native
// game plays the same file.
const HD_H264 = ['-c:v', 'libx264', '-crf', '20', '-g', '30', '-colorspace', 'bt709',
  '-color_primaries', 'bt709', '-color_trc', 'bt709'];
function withoutColrBox(clip) {
  const bytes = fs.readFileSync(clip);
  const at = bytes.indexOf('colrnclx');
  assert.ok(at >= 0, 'ffmpeg wrote no colr box');
  bytes.write('free', at);
  fs.writeFileSync(clip, bytes);
}
const CLIPS = [
  { name: 'zoom.webm', stored: 'ZOOM.FLI', codec: ['-c:v', 'libvpx-vp9', '-b:v', '1500k', '-g', '30'] },
  { name: 'zoom2.mp4', stored: 'ZOOM2.FLI', codec: ['-c:v', 'libx264', '-crf', '20', '-g', '30'] },
  // BT.709 colours, as phones film: said by the container's colr box and the stream's own
  // parameters, and by the stream alone (its colr box made a free box), as many phones write it.
  { name: 'hd.mp4', stored: 'HD.FLI', codec: HD_H264 },
  { name: 'hdstream.mp4', stored: 'HDSTREAM.FLI', codec: HD_H264, patch: withoutColrBox },
  { name: 'hevc.mp4', stored: 'HEVC.FLI', optional: 'hvc1.1.6.L90.90',
    codec: ['-c:v', 'libx265', '-crf', '20', '-g', '30', '-tag:v', 'hvc1', '-x265-params', 'log-level=error'] },
  { name: 'vp9.mp4', stored: 'VP9.FLI', optional: 'vp09.00.30.08',
    codec: ['-c:v', 'libvpx-vp9', '-b:v', '1500k', '-g', '30', '-deadline', 'realtime', '-cpu-used', '8'] },
  { name: 'av1.mp4', stored: 'AV1.FLI', optional: 'av01.0.04M.08',
    codec: ['-c:v', 'libaom-av1', '-crf', '30', '-g', '30', '-cpu-used', '8', '-row-mt', '1'] },
];

// Where ffmpeg cannot make a clip or the browser decodes it neither way, that codec is
// skipped with a message; the others go on. { why } to skip, else { decoder }: WebCodecs has it.
async function support(t, page, c) {
  try {
    makeClip(t, c.name, 'mandelbrot=s=640x360:rate=30', 4, c.codec);
  } catch (e) {
    return { why: `ffmpeg cannot make it (${String(e.stderr ?? e.message).trim().split('\n')[0]})` };
  }
  const has = await page.evaluate(async (codec) => ({
    decoder: typeof VideoDecoder === 'function' && (await VideoDecoder.isConfigSupported({ codec,
      codedWidth: 640, codedHeight: 360 })).supported,
    video: document.createElement('video').canPlayType(`video/mp4; codecs="${codec}"`),
  }), c.optional);
  console.log(`${c.name}: VideoDecoder ${has.decoder ? 'decodes' : 'does not decode'} ` +
    `${c.optional}; <video> says "${has.video}"`);
  return has.decoder || has.video ? has : { why: 'this chromium decodes it neither way' };
}

async function importAndCompare(t, page, c, { decoder = true } = {}) {
  t.step(`picking ${c.name}`);
  const seconds = 4;
  const clip = makeClip(t, c.name, 'mandelbrot=s=640x360:rate=30', seconds, c.codec);
  c.patch?.(clip);
  await (await page.$('#video-pick')).uploadFile(clip);
  const result = await importThroughPage(page, clip);
  assert.ok(!result.error, result.message);
  if (decoder) assert.match(result.decodedBy, /^VideoDecoder/, 'not decoded by WebCodecs');
  assert.ok(result.user.includes(c.stored), `${c.stored} is not on D: (${result.user})`);
  assert.match(result.message, new RegExp(`On D: ${c.stored}`));
  console.log(`the longest wait between two of the page's frames meanwhile: ` +
    `${result.longestGap.toFixed(0)} ms`);
  assert.ok(result.longestGap < 1000, 'the page stood still while the video was imported');
  console.log(`import speed: ${(seconds / result.seconds).toFixed(2)} times the clip's own pace ` +
    `(${result.seconds.toFixed(1)} s for ${seconds} s)`);
  const fli = path.join(t.work, 'page', c.stored);
  fs.mkdirSync(path.dirname(fli), { recursive: true });
  fs.writeFileSync(fli, await readFromPage(page, c.stored));

  t.step(`the quality of ${c.name} against the native import`);
  const native = path.join(t.work, 'native-' + c.stored);
  execFileSync(path.join(t.nativeDir, 'tools/wtpfli'), ['import', '--quiet', clip, native]);
  const pageFrames = framesOf(t, fli);
  const nativeFrames = framesOf(t, native);
  const ticks = Math.min(pageFrames.length, nativeFrames.length);
  assert.ok(Math.abs(pageFrames.length - nativeFrames.length) <= 2,
    `the page made ${pageFrames.length} frames, the native import ${nativeFrames.length}`);
  const reference = sourceAtTicks(clip, 'crop=480:360:80:0,scale=320:200:flags=bicubic', 30, ticks);
  const ours = psnr(pageFrames, reference);
  const theirs = psnr(nativeFrames, reference);
  console.log(`PSNR against the source: the page ${ours.toFixed(2)} dB, the native import ` +
    `${theirs.toFixed(2)} dB; sizes ${fs.statSync(fli).size} and ${fs.statSync(native).size} bytes`);
  assert.ok(ours >= theirs - 0.3, 'the page\'s FLI is more than 0.3 dB below the native import');
  return fli;
}

// Where the importer falls behind (here its worker made slow), the <video> element the page
// plays a clip in waits for it instead of going on and leaving frames out: the clip (stretched
// by its header, so no WebCodecs) keeps as many frames as the native import makes of it.
async function fallingBehind(t, page) {
  t.step('the importer falling behind a <video>');
  const clip = makeClip(t, 'stretched.mp4', 'testsrc2=s=480x360:rate=30', 4,
    ['-c:v', 'libx264', '-vf', 'setsar=4/3']);
  await page.evaluate(() => {
    window.videoPauses = 0;
    document.getElementById('video-preview').addEventListener('pause', () => { ++window.videoPauses; });
  });
  await (await page.$('#video-pick')).uploadFile(clip);
  // The importer's worker comes with the panel; only it is slowed, 80 ms more a picture, as a
  // slow phone would be, while the page plays on.
  const deadline = Date.now() + 10000;
  let slowed = false;
  while (!slowed && Date.now() < deadline) {
    const [worker] = page.workers();
    slowed = Boolean(worker) && await worker.evaluate(() => {
      if (typeof onmessage !== 'function') return false;
      const answer = onmessage;
      onmessage = (e) => {
        const until = performance.now() + 80;
        while (performance.now() < until) { /* a slower machine */ }
        return answer(e);
      };
      return true;
    });
    if (!slowed) await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.ok(slowed, 'no importer worker to slow');
  const result = await importThroughPage(page, clip);
  assert.ok(!result.error, result.message);
  assert.equal(result.decodedBy, 'video');
  // One pause is the end of the clip's own.
  const pauses = await page.evaluate(() => window.videoPauses);
  console.log(`the video paused ${pauses} times for the importer`);
  assert.ok(pauses > 1, 'the video never waited for the importer');
  const fli = path.join(t.work, 'STRETCHE.FLI');
  fs.writeFileSync(fli, await readFromPage(page, 'STRETCHE.FLI'));
  const native = path.join(t.work, 'native-STRETCHE.FLI');
  execFileSync(path.join(t.nativeDir, 'tools/wtpfli'), ['import', '--quiet', clip, native]);
  const ours = framesOf(t, fli).length;
  const theirs = framesOf(t, native).length;
  assert.ok(Math.abs(ours - theirs) <= 2, `the page made ${ours} frames, the native import ${theirs}`);
}

export async function videoImport(t, browser, server) {
  if (!haveFfmpeg()) t.skip('no ffmpeg to make the clips');
  const page = await t.openPage(browser, t.pageUrl(server));
  await page.waitForFunction(() => wtp1.running, { timeout: 20000 });
  const made = [];
  for (const c of CLIPS) {
    const has = c.optional ? await support(t, page, c) : { decoder: true };
    if (has.why) console.log(`SKIPPED ${c.name}: ${has.why}`);
    else made.push(await importAndCompare(t, page, c, has));
  }
  await page.close();

  t.step('the game lists and plays them, from IndexedDB');
  const driveD = fs.mkdtempSync(path.join(t.work, 'd-'));
  for (const fli of made) fs.copyFileSync(fli, path.join(driveD, path.basename(fli)));
  const script = SELECT_AND_PLAY + 'key Esc\nwait 20\nkey Esc\nwait 20\nkey Esc\nwait 100\n';
  const nativeRun = t.runNative(script, 'video', driveD);
  const run = await t.runInPage(browser, server, script);
  t.assertSameCaptures(path.join(nativeRun, 'caps'), run.snaps, ['select', 'setup', 'play', 'play2']);
  await run.page.close();

  const slowed = await t.openPage(browser, t.pageUrl(server));
  await slowed.waitForFunction(() => wtp1.running, { timeout: 20000 });
  await fallingBehind(t, slowed);
  await slowed.close();
}

// Drops files onto the picture, as a file manager's drag does: [{ name, type, bytes }].
async function drop(page, files) {
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const f of list) {
      const bytes = Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], f.name, { type: f.type }));
    }
    const event = new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer });
    document.getElementById('canvas').dispatchEvent(event);
  }, files.map((f) => ({ name: f.name, type: f.type, data: f.bytes.toString('base64') })));
}

// What the page refuses, each with one message and nothing stored (one of them dropped, not
// picked); and a cancelled import.
const REFUSED = [
  { name: 'broken.webm', dropped: true, bytes: () => Buffer.from('this is no video at all, only text'.repeat(40)),
    message: /broken\.webm: the browser cannot decode this video\. Nothing was stored\./ },
  { name: 'cut.webm', bytes: (t) => {
    const whole = fs.readFileSync(makeClip(t, 'whole.webm', 'testsrc2=s=320x240:rate=25', 2,
      ['-c:v', 'libvpx-vp9']));
    return whole.subarray(0, 300);
  }, message: /cut\.webm: the browser cannot decode this video\. Nothing was stored\./ },
];

// Damaged files of which wtpfli import keeps what it can read: cut off in its media data, or
// garbled in the middle (the page goes on from the next key frame). The page keeps as much (as
// many frames, give or take a second's worth) and says the file is damaged.
const DAMAGED = [
  { name: 'cut.mp4', stored: 'CUT.FLI', damage: (whole) => whole.subarray(0, Math.floor(whole.length * 0.6)),
    message: /only [0-9.]+ s of the 4 s could be read: the file is damaged or cut off/ },
  { name: 'garbled.mp4', stored: 'GARBLED.FLI', damage: (whole) => {
    const bytes = Buffer.from(whole);
    for (let i = Math.floor(bytes.length / 2); i < bytes.length / 2 + 600; ++i) bytes[i] ^= 0x5a;
    return bytes;
  }, message: /the file is damaged: what could not be decoded was left out/ },
];

async function importDamaged(t, page, c) {
  t.step(`picking ${c.name}`);
  const whole = makeClip(t, 'whole-' + c.name, 'testsrc2=s=320x240:rate=25', 4,
    ['-c:v', 'libx264', '-g', '25', '-movflags', '+faststart']);
  const file = path.join(t.work, c.name);
  fs.writeFileSync(file, c.damage(fs.readFileSync(whole)));
  await (await page.$('#video-pick')).uploadFile(file);
  const result = await importThroughPage(page, file);
  assert.ok(!result.error, result.message);
  assert.match(result.message, c.message);
  assert.deepEqual(result.user, [c.stored]);
  const fli = path.join(t.work, c.stored);
  fs.writeFileSync(fli, await readFromPage(page, c.stored));
  await page.evaluate(() => wtp1.removeFiles());
  const native = path.join(t.work, 'native-' + c.stored);
  execFileSync(path.join(t.nativeDir, 'tools/wtpfli'), ['import', '--quiet', file, native],
    { stdio: 'ignore' });
  const ours = framesOf(t, fli).length;
  const theirs = framesOf(t, native).length;
  console.log(`${c.name}: the page kept ${ours} frames, the native import ${theirs}`);
  assert.ok(Math.abs(ours - theirs) <= TICKS_PER_SECOND, 'the page kept much more or less than wtpfli import');
  await page.click('#video-cancel');
}

export async function videoRefused(t, browser, server) {
  if (!haveFfmpeg()) t.skip('no ffmpeg to make the clips');
  const page = await t.openPage(browser, t.pageUrl(server));
  await page.waitForFunction(() => wtp1.running, { timeout: 20000 });
  for (const c of REFUSED) {
    t.step(`picking ${c.name}`);
    const file = path.join(t.work, c.name);
    fs.writeFileSync(file, c.bytes(t));
    if (c.dropped) {
      // With an FLI file of the type the system may give it: that one goes to D: as it is.
      await drop(page, [{ name: c.name, type: 'video/webm', bytes: fs.readFileSync(file) },
        { name: 'TINY.FLI', type: 'video/x-flic', bytes: Buffer.alloc(200) }]);
      await page.waitForFunction(() => wtp1.lastFiles?.kept.length === 1, { timeout: 10000 });
      await page.evaluate(() => wtp1.removeFiles());
    } else {
      await (await page.$('#video-pick')).uploadFile(file);
    }
    const result = await importThroughPage(page, file);
    assert.ok(result.error, `${c.name}: no error: ${result.message}`);
    assert.match(result.message, c.message);
    assert.deepEqual(result.user, [], `${c.name}: something was put on D:`);
    await page.click('#video-cancel');
  }
  for (const c of DAMAGED) await importDamaged(t, page, c);

  t.step('cancelling an import');
  const long = makeClip(t, 'long.webm', 'testsrc2=s=320x240:rate=25', 20, ['-c:v', 'libvpx-vp9',
    '-deadline', 'realtime', '-cpu-used', '8']);
  await (await page.$('#video-pick')).uploadFile(long);
  await page.waitForSelector('#video-panel:not([hidden])');
  await page.click('#video-start');
  try {
    await page.waitForFunction(() => document.getElementById('video-progress').value > 0.05,
      { timeout: 60000, polling: 100 });
  } catch (e) {
    throw new Error('the import did not get on: ' + await page.evaluate(
      () => document.getElementById('video-panel').textContent.replace(/\s+/g, ' ')));
  }
  await page.click('#video-cancel');
  await page.waitForFunction(() => wtp1.lastVideo?.cancelled, { timeout: 5000 });
  assert.ok(await page.evaluate(() => document.getElementById('video-panel').hidden),
    'Cancel did not close the panel');
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.deepEqual(await page.evaluate(() => Module.FS.readdir('/user').filter((n) => !n.startsWith('.'))),
    [], 'a cancelled import put something on D:');
  await page.reload();
  await page.waitForFunction(() => wtp1.running, { timeout: 20000 });
  assert.deepEqual(await page.evaluate(() => Module.FS.readdir('/user').filter((n) => !n.startsWith('.'))),
    [], 'IndexedDB holds a file of a refused or cancelled import');
  await page.close();
}

// On a phone: the button tapped opens the file picker, the choice of fit and the start by
// touch, the panel within the screen. The clip is upright as phones film it, coded sideways
// with a turn in its header, which the page applies itself as the native import does; the file
// lands on D: and is as close to the source as the native import of the same clip.
export async function videoOnPhone(t, browser, server) {
  if (!haveFfmpeg()) t.skip('no ffmpeg to make the clip');
  const seconds = 4;
  const sideways = makeClip(t, 'sideways.mp4', 'mandelbrot=s=640x480:rate=30', seconds,
    ['-c:v', 'libx264', '-crf', '20', '-g', '30']);
  const clip = path.join(t.work, 'phone clip.mp4');
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-i', sideways, '-c', 'copy', '-metadata:s:v',
    'rotate=90', clip]);
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log('page error:', e.message));
  await page.emulate({ viewport: t.PHONE, userAgent: t.PHONE_AGENT });
  await page.goto(t.pageUrl(server));
  await page.waitForFunction(() => window.wtp1 && wtp1.running, { timeout: 20000 });
  const tap = async (selector) => t.tapAt(page, await t.centreOf(page, selector));
  t.step('tapping "Video as puzzle…"');
  const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 10000 }),
    tap('label[for="video-pick"]')]);
  await chooser.accept([clip]);
  await page.waitForSelector('#video-panel:not([hidden])', { timeout: 10000 });
  const panel = await page.evaluate(() => {
    const r = document.getElementById('video-panel').getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: innerWidth, height: innerHeight };
  });
  assert.ok(panel.left >= 0 && panel.right <= panel.width && panel.bottom <= panel.height,
    `the panel does not fit the phone's screen: ${JSON.stringify(panel)}`);
  const result = await importThroughPage(page, clip, { fit: 'pad', tap });
  if (/cannot decode/.test(result.message) && !(await page.evaluate(
    () => document.createElement('video').canPlayType('video/mp4; codecs="avc1.42E01E"')))) {
    t.skip('this chromium plays no H.264');
  }
  assert.ok(!result.error, result.message);
  assert.match(result.decodedBy, /^VideoDecoder/, 'the turned clip was not decoded by WebCodecs');
  console.log(`import speed: ${(seconds / result.seconds).toFixed(2)} times the clip's own pace`);
  assert.deepEqual(result.user, ['PHONECLI.FLI'], 'the files on D:');
  const fli = path.join(t.work, 'PHONECLI.FLI');
  fs.writeFileSync(fli, await readFromPage(page, 'PHONECLI.FLI'));
  await page.close();
  const native = path.join(t.work, 'native-PHONECLI.FLI');
  execFileSync(path.join(t.nativeDir, 'tools/wtpfli'), ['import', '--quiet', '--fit', 'pad', clip, native]);
  const pageFrames = framesOf(t, fli);
  const nativeFrames = framesOf(t, native);
  // ffmpeg turns the picture upright as it decodes: 480x640, padded to 180x200 in the middle.
  const reference = sourceAtTicks(clip, 'scale=180:200:flags=bicubic,pad=320:200:70:0', 30,
    Math.min(pageFrames.length, nativeFrames.length));
  const ours = psnr(pageFrames, reference);
  const theirs = psnr(nativeFrames, reference);
  console.log(`PSNR against the source, turned: the page ${ours.toFixed(2)} dB, the native ` +
    `import ${theirs.toFixed(2)} dB`);
  assert.ok(ours >= theirs - 0.3, 'the page\'s FLI of the turned clip is more than 0.3 dB below the native import');
}
