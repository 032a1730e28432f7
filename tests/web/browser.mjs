// Starts Debian's chromium headless for the page tests, and a static server for build-web/.
// Neither outlives the test: each runs in a process group of its own, killed when node exits
// however it exits (stopOnSignals turns a signal into an exit), and, through setpriv's parent
// death signal, also when node itself is killed.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

function commandPath(name) {
  try {
    return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim() || null;
  } catch {
    return null;
  }
}

export function findChromium() {
  return commandPath('chromium') ?? commandPath('chromium-browser');
}

// The process groups and temporary folders made here; killed and removed at exit, even by
// process.exit().
const groups = new Set();
const folders = new Set();

function killGroup(pid) {
  try {
    process.kill(-pid, 'SIGKILL');
  } catch {
    // already gone
  }
  groups.delete(pid);
}

process.on('exit', () => {
  for (const pid of [...groups]) killGroup(pid);
  for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true });
});

function temporaryFolder(prefix) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  folders.add(folder);
  return folder;
}

// A signal (ctest's timeout, Ctrl+C, a closed terminal) ends the test through the exit handlers,
// after saying what the test was doing.
export function stopOnSignals(describe) {
  for (const [signal, number] of [['SIGTERM', 15], ['SIGINT', 2], ['SIGHUP', 1]]) {
    process.on(signal, () => {
      console.log(`stopped by ${signal} while ${describe()}`);
      process.exit(128 + number);
    });
  }
}

// The command line that makes a program get SIGKILL when node dies, where setpriv is there.
function diesWithNode(command, args) {
  const setpriv = commandPath('setpriv');
  return setpriv ? [setpriv, ['--pdeathsig', 'KILL', command, ...args]] : [command, args];
}

// The browser's language in the page's tests, whatever the machine's locale, and the game's
// that follows from it: native runs beside the page take GAME_LANG.
export const BROWSER_LANG = 'en-US';
export const GAME_LANG = 'en';

// A fresh profile each time: IndexedDB starts empty unless the same profile is reused.
// extraArgs: more of chromium's switches; language: the browser's language.
export async function launch(profileDir, extraArgs = [], language = BROWSER_LANG) {
  const userDataDir = profileDir ?? temporaryFolder('wtp1-chromium-');
  const args = [...extraArgs, `--lang=${language}`, `--accept-lang=${language}`,
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${userDataDir}`, '--autoplay-policy=no-user-gesture-required',
    '--window-size=1024,800',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  // puppeteer starts what it is given with the arguments after it: a wrapper puts setpriv first.
  const [command, prefix] = diesWithNode(findChromium(), []);
  const wrapper = path.join(temporaryFolder('wtp1-launch-'), 'chromium.sh');
  fs.writeFileSync(wrapper, `#!/bin/sh\nexec ${[command, ...prefix].map((a) => `'${a}'`).join(' ')} "$@"\n`,
    { mode: 0o755 });
  const browser = await puppeteer.launch({
    executablePath: wrapper,
    env: { ...process.env, LANGUAGE: language.replace('-', '_') },
    headless: true,
    args,
    ignoreDefaultArgs: ['--enable-automation'],
    defaultViewport: { width: 1024, height: 800 },
    // The exit handler above kills the browser's group; puppeteer's own handlers would keep node
    // running after SIGTERM.
    handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false,
  });
  groups.add(browser.process().pid);
  return { browser, userDataDir };
}

// Closes the browser, and kills it when it does not close within a few seconds.
export async function closeBrowser(browser) {
  const pid = browser.process()?.pid;
  const timeout = new Promise((resolve) => setTimeout(resolve, 5000).unref());
  await Promise.race([browser.close().catch(() => {}), timeout]);
  if (pid) killGroup(pid);
}

// python3's http.server on a loopback port it picks itself (no two tests can meet on one), as
// `make serve-web` serves the page.
export async function serve(dir) {
  const [command, args] = diesWithNode('python3', ['-u', '-m', 'http.server', '0', '--bind',
    '127.0.0.1', '--directory', dir]);
  const server = spawn(command, args, { stdio: ['ignore', 'pipe', 'ignore'], detached: true });
  groups.add(server.pid);
  const stop = () => killGroup(server.pid);
  const port = await new Promise((resolve) => {
    let out = '';
    const timer = setTimeout(() => resolve(null), 20000);
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const found = /port (\d+)/.exec(out);
      if (found) {
        clearTimeout(timer);
        resolve(Number(found[1]));
      }
    });
    server.on('exit', () => resolve(null));
  });
  if (!port) {
    stop();
    throw new Error('the page server did not start');
  }
  server.stdout.resume();
  return { url: `http://127.0.0.1:${port}`, stop };
}

// utime + stime of a process and all its descendants, in clock ticks (from /proc).
export function treeCpuTicks(rootPid) {
  const stats = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const text = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      stats.set(Number(entry), { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  const pending = [rootPid];
  while (pending.length > 0) {
    const pid = pending.pop();
    total += stats.get(pid)?.ticks ?? 0;
    for (const [child, s] of stats) if (s.ppid === pid) pending.push(child);
  }
  return total;
}
