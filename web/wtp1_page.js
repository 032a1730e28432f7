'use strict';
// The page around the game: canvas, full screen, sound, the save folder and the player's own
// animations in IndexedDB, and the test hook (?seed=N&script=URL).
(() => {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const screenBox = document.getElementById('screen');
  const status = document.getElementById('status');
  const context = canvas.getContext('2d', { alpha: false });
  const scripted = params.has('script');
  const SAVE_DIR = '/save';
  const USER_DIR = '/user';
  const AUDIO_RATE = 11048;

  // The largest 4:3 picture that fits, black around it.
  function fitCanvas() {
    const box = screenBox.getBoundingClientRect();
    const width = Math.max(1, Math.floor(Math.min(box.width, (box.height * 4) / 3)));
    canvas.style.width = width + 'px';
    canvas.style.height = Math.floor((width * 3) / 4) + 'px';
  }
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);
  fitCanvas();

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else screenBox.requestFullscreen().catch(() => {});
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  window.addEventListener('keydown', (e) => {
    if (e.code === 'Enter' && e.altKey) {
      e.preventDefault();
      toggleFullscreen();
    }
  });

  // Sound: a context at the card's rate, started by the first click or key.
  // pulled and loudest: what the node has played so far, for the page's tests.
  const audio = { open: false, context: null, pulled: 0, loudest: 0 };
  if (!scripted && !params.has('nosound')) {
    try {
      const AudioContextClass = window.AudioContext || window.webkitAudioContext;
      if (AudioContextClass) {
        audio.context = new AudioContextClass({ sampleRate: AUDIO_RATE });
        audio.open = true;
      }
    } catch (e) {
      audio.open = false;
    }
  }
  function startAudio() {
    if (!audio.context || audio.node) return;
    const size = 512;
    const buffer = Module._malloc(size);
    audio.node = audio.context.createScriptProcessor(size, 0, 1);
    audio.node.onaudioprocess = (event) => {
      const out = event.outputBuffer.getChannelData(0);
      Module._wtp1_audio_pull(buffer, out.length);
      const samples = Module.HEAPU8.subarray(buffer, buffer + out.length);
      for (let i = 0; i < out.length; ++i) {
        out[i] = (samples[i] - 128) / 128;
        audio.loudest = Math.max(audio.loudest, Math.abs(samples[i] - 128));
      }
      audio.pulled += out.length;
    };
    audio.node.connect(audio.context.destination);
    audio.context.resume().catch(() => {});
  }
  for (const type of ['mousedown', 'keydown', 'touchstart']) {
    window.addEventListener(type, () => { if (page.running) startAudio(); }, { capture: true });
  }

  // Without IndexedDB nothing is kept: every save then fails as on a disk that is not ready.
  const persistent = typeof indexedDB !== 'undefined' && indexedDB !== null;
  // One folder and its copy in IndexedDB, never the other: populate brings the folder up to date
  // from the copy, else the copy from the folder. (FS.syncfs would store every folder, so a tab
  // would put its stale copy of one over what another tab stored there.)
  function syncfs(dir, populate) {
    if (!persistent) return Promise.resolve(false);
    return new Promise((resolve) => {
      try {
        const mount = Module.FS.lookupPath(dir).node.mount;
        Module.FS.filesystems.IDBFS.syncfs(mount, populate, (err) => resolve(!err));
      } catch (e) {
        resolve(false);
      }
    });
  }

  // A save has the save folder to itself across the tabs (a Web Lock, where the browser has
  // them; a tab alone is one thread), with the folder brought up to date from IndexedDB first,
  // so that it adds to what other tabs stored. A lock not granted in 10 s fails the save.
  const saveLock = { release: null };
  function takeSaveLock() {
    if (!navigator.locks) return Promise.resolve(true);
    return new Promise((granted) => {
      const abort = new AbortController();
      const timer = setTimeout(() => abort.abort(), 10000);
      navigator.locks.request('wtp1-save-folder', { signal: abort.signal }, () => {
        clearTimeout(timer);
        granted(true);
        return new Promise((release) => { saveLock.release = release; });
      }).catch(() => granted(false));
    });
  }
  function releaseSaveLock() {
    if (saveLock.release) saveLock.release();
    saveLock.release = null;
  }
  async function lockSaves() {
    if (!(await takeSaveLock())) return 0;
    if (await syncfs(SAVE_DIR, true)) return 1;
    releaseSaveLock();
    return 0;
  }

  // Dropped and picked files: plain file names only, into the folder that is drive D:.
  function plainName(name) {
    const base = String(name).split(/[\\/]/).pop();
    if (!/^[A-Za-z0-9_\-][A-Za-z0-9_\-.]*$/.test(base) || base.length > 64) return null;
    return /\.fli$/i.test(base) ? base : null;
  }
  async function addFiles(files) {
    let added = 0;
    for (const file of files) {
      const name = plainName(file.name);
      if (!name) continue;
      Module.FS.writeFile(USER_DIR + '/' + name, new Uint8Array(await file.arrayBuffer()));
      ++added;
    }
    const stored = await syncfs(USER_DIR, false);
    status.textContent = added + ' file(s) on D:' + (stored ? '' : ' (not stored)');
    return added;
  }
  async function removeFiles() {
    for (const name of Module.FS.readdir(USER_DIR)) {
      if (name !== '.' && name !== '..') Module.FS.unlink(USER_DIR + '/' + name);
    }
    await syncfs(USER_DIR, false);
    status.textContent = 'D: is empty';
  }
  document.getElementById('pick').addEventListener('change', (e) => {
    addFiles(Array.from(e.target.files)).then(() => { e.target.value = ''; });
  });
  document.getElementById('remove').addEventListener('click', () => { removeFiles(); });
  window.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dragging');
  });
  window.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    addFiles(Array.from(e.dataTransfer.files));
  });

  const page = {
    running: false,
    exitCode: null,
    message: '',
    firstFrameMs: null,
    frames: 0,
    snaps: {},
    putFrame(rgba, width, height) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
      ++this.frames;
      if (this.firstFrameMs === null && rgba.some((v, i) => i % 4 !== 3 && v !== 0)) {
        this.firstFrameMs = performance.now();
      }
    },
    // text: in a text mode the characters, one line a row, as the native NAME.txt has them.
    snap(name, pixels, width, height, palette, text) {
      this.snaps[name] = { width, height, pixels, palette, textMode: text !== '', text };
    },
    finished(exitCode, message) {
      this.running = false;
      this.exitCode = exitCode;
      this.message = message;
      status.textContent = (message ? 'Stopped: ' + message : 'The program has ended') +
        ' (reload the page to play again)';
    },
    syncSaves() { return syncfs(SAVE_DIR, false).then((ok) => (ok ? 1 : 0)); },
    lockSaves,
    unlockSaves: releaseSaveLock,
    addFiles,
    removeFiles,
    audio,
    readFile(path) {
      try { return Module.FS.readFile(path, { encoding: 'utf8' }); } catch (e) { return null; }
    },
  };

  function argumentsFromAddress() {
    const args = ['--save-dir', SAVE_DIR];
    const seed = params.get('seed');
    if (seed !== null) args.push('--seed', seed);
    if (params.has('nosound')) args.push('--no-soundblaster');
    args.push('--drive', 'D=' + USER_DIR);
    if (scripted) args.push('--headless', '--script', '/script.txt');
    return args;
  }

  window.wtp1 = page;
  window.Module = {
    canvas,
    arguments: argumentsFromAddress(),
    wtp1Page: page,
    wtp1Audio: audio,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    preRun: [() => {
      const FS = Module.FS;
      for (const dir of [SAVE_DIR, USER_DIR]) {
        FS.mkdir(dir);
        if (persistent) FS.mount(FS.filesystems.IDBFS, {}, dir);
      }
      if (persistent) {
        Module.addRunDependency('indexeddb');
        Promise.all([syncfs(SAVE_DIR, true), syncfs(USER_DIR, true)])
          .then(() => Module.removeRunDependency('indexeddb'));
      }
      if (scripted) {
        Module.addRunDependency('script');
        fetch(params.get('script'))
          .then((r) => (r.ok ? r.text() : Promise.reject(new Error('HTTP ' + r.status))))
          .then((text) => FS.writeFile('/script.txt', text))
          .catch((e) => page.finished(2, 'the script could not be loaded: ' + e.message))
          .finally(() => Module.removeRunDependency('script'));
      }
    }],
    onRuntimeInitialized: () => { page.running = true; },
  };
})();
