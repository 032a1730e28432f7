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
  function syncfs(populate) {
    if (!persistent) return Promise.resolve(false);
    return new Promise((resolve) => Module.FS.syncfs(populate, (err) => resolve(!err)));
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
    const stored = await syncfs(false);
    status.textContent = added + ' file(s) on D:' + (stored ? '' : ' (not stored)');
    return added;
  }
  async function removeFiles() {
    for (const name of Module.FS.readdir(USER_DIR)) {
      if (name !== '.' && name !== '..') Module.FS.unlink(USER_DIR + '/' + name);
    }
    await syncfs(false);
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
      status.textContent = (message ? 'Stopped: ' + message : 'The program has ended') +
        ' (reload the page to play again)';
    },
    syncSaves() { return syncfs(false).then((ok) => (ok ? 1 : 0)); },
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
        syncfs(true).then(() => Module.removeRunDependency('indexeddb'));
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
