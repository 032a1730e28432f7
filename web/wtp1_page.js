'use strict';
// The page around the game: canvas, full screen, sound, the save folder and the player's own
// animations in IndexedDB, and the test hook (?seed=N&script=URL).
(() => {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const screenBox = document.getElementById('screen');
  const status = document.getElementById('status');
  const context = canvas.getContext('2d', { alpha: false });
  let image = null;  // the canvas's pixels, reused from frame to frame
  // The test hook plays a script into the player's own save folder and D:, so only a page from
  // this machine takes one: a link to a published page cannot play games into its hiscores.
  const LOCAL_HOSTS = ['localhost', '127.0.0.1', '[::1]'];
  const scripted = params.has('script') && LOCAL_HOSTS.includes(location.hostname);
  if (params.has('script') && !scripted) console.warn('?script= is taken only from this machine');
  const SAVE_DIR = '/save';
  const USER_DIR = '/user';
  const AUDIO_RATE = 11048;
  const lang = window.wtp1Lang;
  const t = (key, ...args) => lang.text(key, ...args);

  // The largest 4:3 picture that fits, black around it.
  function fitCanvas() {
    const box = screenBox.getBoundingClientRect();
    const width = Math.max(1, Math.floor(Math.min(box.width, (box.height * 4) / 3)));
    canvas.style.width = width + 'px';
    canvas.style.height = Math.floor((width * 3) / 4) + 'px';
  }
  // The box changes with the window, full screen, and the on-screen keys coming or going.
  if (typeof ResizeObserver === 'function') new ResizeObserver(fitCanvas).observe(screenBox);
  else window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);
  fitCanvas();

  // With the on-screen keys the whole page goes full screen, so that the keys stay.
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return;
    }
    const padShown = document.body.classList.contains('pad');
    (padShown ? document.documentElement : screenBox).requestFullscreen().catch(() => {});
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  window.addEventListener('keydown', (e) => {
    if (e.code === 'Enter' && e.altKey) {
      e.preventDefault();
      toggleFullscreen();
    }
  });

  // Sound: a context at the card's rate, started by the first click or key. Its AudioWorklet
  // node (wtp1_audio.worklet.js) plays what the game renders on the main thread: between its
  // steps the game asks ahead() how much the node still has to play (by the context's clock,
  // currentTime, which is the device's) and push()es more when that runs low (web_audio.cpp).
  // Buffers of 20 ms towards the device: fewer wake-ups of the audio threads than the default.
  // Without Web Audio or without AudioWorklet (a page from plain http off this machine) the
  // game plays as without a Sound Blaster.
  // pulled, loudest, starved: what the node has played so far, for the page's tests.
  const audio = { open: false, context: null, pulled: 0, loudest: 0, starved: 0, pushed: 0 };
  if (!scripted && !params.has('nosound')) {
    try {
      const AudioContextClass = window.AudioContext || window.webkitAudioContext;
      if (AudioContextClass && typeof AudioWorkletNode !== 'undefined') {
        audio.context = new AudioContextClass({ sampleRate: AUDIO_RATE, latencyHint: 0.02 });
        audio.open = !!audio.context.audioWorklet;
        if (audio.open) audio.ready = audio.context.audioWorklet.addModule('wtp1_audio.worklet.js');
      }
    } catch (e) {
      audio.open = false;
    }
  }
  function startAudio() {
    if (!audio.open || audio.starting) return;
    audio.starting = true;
    audio.ready.then(() => {
      audio.node = new AudioWorkletNode(audio.context, 'wtp1-audio',
        { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1] });
      audio.node.port.onmessage = (event) => {
        audio.pulled = event.data.played;
        audio.loudest = event.data.loudest;
        audio.starved = event.data.starved;
      };
      audio.node.connect(audio.context.destination);
      audio.context.resume().catch(() => {});
    }).catch((e) => console.warn('no sound: ' + e.message));
  }
  // The samples pushed that the node has not played yet; -1 while it does not play.
  audio.ahead = () => {
    if (!audio.node || audio.context.state !== 'running') return -1;
    const played = Math.floor(audio.context.currentTime * AUDIO_RATE);
    // The node ran dry: what comes now plays at once.
    if (audio.pushed < played) audio.pushed = played;
    return audio.pushed - played;
  };
  audio.push = (samples) => {
    const copy = samples.slice();
    audio.node.port.postMessage(copy, [copy.buffer]);
    audio.pushed += copy.length;
  };
  for (const type of ['mousedown', 'keydown', 'touchstart']) {
    window.addEventListener(type, () => { if (page.running) startAudio(); }, { capture: true });
  }

  // Without IndexedDB nothing is kept: every save then fails as on a disk that is not ready.
  const persistent = typeof indexedDB !== 'undefined' && indexedDB !== null;
  // One folder and its copy in IndexedDB, never the other: populate brings the folder up to date
  // from the copy, else the copy from the folder. (FS.syncfs would store every folder, so a tab
  // would put its stale copy of one over what another tab stored there.)
  const syncing = new Set();  // the stores under way, which a restart waits for
  function syncfs(dir, populate) {
    if (!persistent) return Promise.resolve(false);
    const done = new Promise((resolve) => {
      try {
        const mount = Module.FS.lookupPath(dir).node.mount;
        Module.FS.filesystems.IDBFS.syncfs(mount, populate, (err) => resolve(!err));
      } catch (e) {
        resolve(false);
      }
    });
    syncing.add(done);
    return done.finally(() => syncing.delete(done));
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

  // Dropped and picked files go into the folder that is drive D:, each kept or named in the
  // status with the reason. Only a file's own name is kept (no folders); the names it shows are
  // the DOS layer's, as the game's list shows them.
  // D: lives in the browser's memory and in IndexedDB, so a file may be this large at most.
  const MAX_FILE_BYTES = 256 * 1024 * 1024;
  const MAX_NAME_BYTES = 255;
  const printable = (name) => name.replace(/[\u0000-\u001f\u007f]/g, '?');

  // The name to store a file under, or { reason } why it cannot be.
  function hostNameFor(file) {
    const base = String(file.name).split(/[\\/]/).pop();
    if (base === '' || base === '.' || base === '..') return { reason: t('notFileName') };
    if (/[\u0000-\u001f\u007f]/.test(base)) return { reason: t('controlCharacters') };
    if (new TextEncoder().encode(base).length > MAX_NAME_BYTES) return { reason: t('nameTooLong') };
    if (!/\.fli$/i.test(base)) return { reason: t('notFli') };
    if (file.size > MAX_FILE_BYTES) return { reason: t('tooLarge') };
    return { name: base };
  }

  // Reads and writes one file; the reason when that failed.
  async function storeFile(file, name) {
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      return t('unreadable', e.name || e.message);
    }
    try {
      Module.FS.writeFile(USER_DIR + '/' + name, bytes);
    } catch (e) {
      return t('unwritable', e.name || e.message);
    }
    return null;
  }

  // Host name -> DOS name of every file on D:, through the DOS layer.
  function dosNames() {
    const names = new Map();
    Module.wtp1Listed = (host, dos) => names.set(host, dos);
    const listed = Module.ccall('wtp1_list_dos_names', 'number', ['string'], [USER_DIR]);
    Module.wtp1Listed = null;
    return listed ? names : null;
  }

  function describeFiles(kept, refused, stored) {
    const parts = [];
    if (kept.length > 0) parts.push(t('onD', kept.map((k) => k.dosName).join(', ')));
    if (refused.length > 0) {
      parts.push(t('notTaken', refused.map((r) => printable(r.file) + ' (' + r.reason + ')').join(', ')));
    }
    if (parts.length === 0) parts.push(t('noFiles'));
    return parts.join('; ') + (kept.length > 0 && !stored ? t('notStored') : '');
  }

  async function addFiles(files) {
    if (!page.ready) {
      status.textContent = t('stillLoading');
      return null;
    }
    const written = [];
    const refused = [];
    for (const file of files) {
      const { name, reason } = hostNameFor(file);
      const failure = name ? await storeFile(file, name) : reason;
      if (failure) refused.push({ file: String(file.name), reason: failure });
      else written.push({ file: String(file.name), hostName: name });
    }
    const shown = dosNames();
    const kept = [];
    for (const w of written) {
      // A folder that could not be listed keeps its files: the game says what it finds.
      const dosName = shown ? shown.get(w.hostName) : w.hostName;
      if (dosName) {
        kept.push({ ...w, dosName });
      } else {
        try { Module.FS.unlink(USER_DIR + '/' + w.hostName); } catch (e) { /* gone already */ }
        refused.push({ file: w.file, reason: t('noDosName') });
      }
    }
    const stored = await syncfs(USER_DIR, false);
    const text = describeFiles(kept, refused, stored);
    status.textContent = text;
    status.title = text;
    page.lastFiles = { kept, refused, stored };
    return page.lastFiles;
  }
  async function removeFiles() {
    for (const name of Module.FS.readdir(USER_DIR)) {
      if (name !== '.' && name !== '..') Module.FS.unlink(USER_DIR + '/' + name);
    }
    await syncfs(USER_DIR, false);
    status.textContent = t('dEmpty');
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
    const files = Array.from(e.dataTransfer.files);
    // Videos go to the importer (wtp1_video.js), which puts what it makes on D: with addFiles.
    const others = page.takeVideos ? page.takeVideos(files) : files;
    if (others.length > 0 || others.length === files.length) addFiles(others);
  });

  // The notice over the picture: loading, a failed load, the program's end with "Play again".
  const notice = document.getElementById('notice');
  const noticeText = document.getElementById('notice-text');
  const againButton = document.getElementById('again');
  let againRequest = null;
  function showNotice(text, { error = false, again = false } = {}) {
    noticeText.textContent = text;
    notice.classList.toggle('error', error);
    againButton.hidden = !again;
    notice.hidden = false;
    if (again) againButton.focus();
  }
  function hideNotice() { notice.hidden = true; }
  againButton.addEventListener('click', () => {
    const request = againRequest;
    againRequest = null;
    if (lang.chosen !== lang.running) restartInChosen();
    else if (request) request();
  });

  // The bar's language changes the page at once. The game takes its language only at its
  // start, so it starts again (the page is loaded again): at once where no game runs, else
  // when the player agrees, or at the next start. First what is being stored gets stored, and
  // a save of the hiscores under way ends: the restart waits for the save folder's lock as
  // another tab would, and keeps it, so that no save begins that the reload would cut off.
  const restartBox = document.getElementById('restart');
  async function restartInChosen() {
    restartBox.hidden = true;
    await Promise.all(Array.from(syncing));
    if (!navigator.locks) {
      location.reload();
      return;
    }
    navigator.locks.request('wtp1-save-folder', () => {
      location.reload();
      return new Promise(() => {});
    });
  }
  function chooseLanguage(chosen) {
    lang.choose(chosen);
    if (chosen === lang.running) restartBox.hidden = true;
    else if (page.running) {
      restartBox.hidden = false;
      document.getElementById('restart-now').focus();
    } else {
      restartInChosen();
    }
  }
  for (const button of document.querySelectorAll('#lang button')) {
    button.addEventListener('click', () => chooseLanguage(button.dataset.lang));
  }
  document.getElementById('restart-now').addEventListener('click', restartInChosen);
  document.getElementById('restart-later').addEventListener('click', () => {
    restartBox.hidden = true;
    canvas.focus();
  });

  const page = {
    ready: false,  // drive D: can take files
    running: false,
    exitCode: null,
    message: '',
    firstFrameMs: null,
    frames: 0,
    snaps: {},
    // Called at an animation frame when the picture changed; one ImageData while the size stays.
    putFrame(rgba, width, height) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      if (!image || image.width !== width || image.height !== height) {
        image = new ImageData(width, height);
      }
      image.data.set(rgba);
      context.putImageData(image, 0, 0);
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
      showNotice(message ? t('stopped', message) : t('ended'),
        { error: Boolean(message), again: true });
    },
    // The next run waits here until the player asks for it; it starts with fresh snaps.
    playAgainAsked() {
      return new Promise((resolve) => { againRequest = resolve; }).then(() => {
        this.exitCode = null;
        this.message = '';
        this.snaps = {};
        ++this.runs;
        this.running = true;
        hideNotice();
        canvas.focus();
      });
    },
    runs: 1,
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
    const args = ['--lang', lang.running, '--save-dir', SAVE_DIR];
    const seed = params.get('seed');
    if (seed !== null) args.push('--seed', seed);
    if (params.has('nosound')) args.push('--no-soundblaster');
    args.push('--drive', 'D=' + USER_DIR);
    if (scripted) args.push('--headless', '--script', '/script.txt');
    return args;
  }

  // Loading: the program and the data file arrive side by side and the notice counts them;
  // wtp1.js starts only once the data file is here, and takes both from the page.
  const downloads = { 'wtp1.wasm': { loaded: 0, total: 0 }, 'wtp1.data': { loaded: 0, total: 0 } };
  let loadFailed = false;

  function showProgress() {
    const all = Object.values(downloads);
    const loaded = all.reduce((n, d) => n + d.loaded, 0);
    const total = all.reduce((n, d) => n + d.total, 0);
    const mb = (bytes) => (bytes / 1e6).toFixed(1) + ' MB';
    // A share only once every size is known, so that it never runs backwards.
    if (all.every((d) => d.total > 0)) {
      showNotice(t('loadingShare', Math.min(100, Math.floor((100 * loaded) / total)), mb(total)));
    } else {
      showNotice(t('loadingSoFar', mb(loaded)));
    }
  }

  function failLoad(text) {
    if (loadFailed) return;
    loadFailed = true;
    showNotice(t('reloadToRetry', text), { error: true });
  }

  class LoadError extends Error {}

  async function download(name) {
    let response;
    try {
      response = await fetch(name, { credentials: 'same-origin' });
    } catch (e) {
      throw new LoadError(t('noAnswer', name));
    }
    if (!response.ok) throw new LoadError(t('httpStatus', name, response.status));
    const progress = downloads[name];
    progress.total = Number(response.headers.get('Content-Length')) || 0;
    const chunks = [];
    try {
      const reader = response.body.getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        progress.loaded += value.length;
        if (!loadFailed) showProgress();
      }
    } catch (e) {
      throw new LoadError(t('brokeOff', name));
    }
    const bytes = new Uint8Array(progress.loaded);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes.buffer;
  }

  const reportLoadError = (e) => failLoad(e instanceof LoadError ? e.message : String(e));

  function startProgram(wasm, data) {
    let preloaded = data;
    Module.getPreloadedPackage = () => {
      const handed = preloaded;
      preloaded = null;
      return handed;
    };
    Module.instantiateWasm = (imports, receive) => {
      wasm.then((bytes) => WebAssembly.instantiate(bytes, imports).catch(() => {
        throw new LoadError(t('noWasmProgram'));
      })).then((result) => receive(result.instance, result.module), reportLoadError);
      return {};
    };
    const script = document.createElement('script');
    script.src = 'wtp1.js';
    script.onerror = () => failLoad(t('notLoaded', 'wtp1.js'));
    document.body.appendChild(script);
  }

  function load() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      failLoad(t('noWebAssembly'));
      return;
    }
    showProgress();
    const wasm = download('wtp1.wasm');
    wasm.catch(reportLoadError);
    download('wtp1.data').then((data) => {
      if (!loadFailed) startProgram(wasm, data);
    }, reportLoadError);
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
    onRuntimeInitialized: () => {
      page.ready = true;
      page.running = true;
      hideNotice();
    },
    onAbort: (what) => {
      page.running = false;
      failLoad(t('abort', String(what)));
    },
  };
  load();
})();
