'use strict';
// A video of the player's as a puzzle: the browser decodes it (a WebM or MP4 through WebCodecs'
// VideoDecoder, as fast as the importer goes; else a <video> element played and read frame by
// frame with requestVideoFrameCallback; a GIF through ImageDecoder), scales the
// part the importer's fitting keeps, and the importer in a worker (wtp1_video.worker.js) makes
// the FLI file, which goes onto D: as a picked FLI file does.
(() => {
  const page = window.wtp1;
  const TICKS_PER_SECOND = 1193182 / 65536;
  const MAX_VIDEO_BYTES = 2 * 1024 * 1024 * 1024;
  const NO_FRAME_MS = 15000;  // a video that shows nothing for this long cannot be decoded here
  // At its own pace: played faster, the browser skips frames (a fifth of them at 1.25 times
  // the pace, here), and each one skipped costs the clip's likeness.
  const PLAYBACK_RATE = 1;
  // Pictures handed over and not yet taken: above the first the video waits for the importer
  // (a slow machine, a scene's palette being made), below the second it plays on.
  const QUEUE_PAUSE = 24;
  const QUEUE_RESUME = 6;
  const VIDEO_NAME = /\.(mp4|m4v|mov|webm|mkv|ogv|gif)$/i;

  const panel = document.getElementById('video-panel');
  const text = document.getElementById('video-text');
  const bar = document.getElementById('video-progress');
  const left = document.getElementById('video-left');
  const startButton = document.getElementById('video-start');
  const cancelButton = document.getElementById('video-cancel');
  const fitChoice = document.getElementById('video-fit');
  const lengthChoice = document.getElementById('video-length');
  const preview = document.getElementById('video-preview');
  const t = (key, ...args) => window.wtp1Lang.text(key, ...args);

  class ImportError extends Error {}

  // An FLI file is no video to import, whatever type the system gives it (video/x-flic).
  const isVideo = (file) => !/\.fl[ic]$/i.test(String(file.name)) &&
    (/^video\//.test(file.type) || file.type === 'image/gif' || VIDEO_NAME.test(String(file.name)));

  // --- the worker ----------------------------------------------------------------------------

  let worker = null;
  let nextId = 1;
  const waiting = new Map();
  function ask(type, fields = {}, transfer = []) {
    if (!worker) {
      worker = new Worker('wtp1_video.worker.js');
      worker.onmessage = ({ data }) => {
        const answer = waiting.get(data.id);
        waiting.delete(data.id);
        if (answer) answer(data);
      };
      worker.onerror = (e) => {
        e.preventDefault();
        dropWorker(t('importerNotLoaded'));
      };
    }
    const id = nextId++;
    return new Promise((resolve) => {
      waiting.set(id, resolve);
      worker.postMessage({ id, type, ...fields }, transfer);
    });
  }
  // After a failure the module may be broken: the next video gets a new one.
  function dropWorker(why) {
    if (worker) worker.terminate();
    worker = null;
    for (const answer of waiting.values()) answer({ failed: why });
    waiting.clear();
  }

  // --- the name on D: ------------------------------------------------------------------------

  function dosName(fileName) {
    const base = String(fileName).split(/[\\/]/).pop().replace(/\.[^.]*$/, '');
    const stem = base.toUpperCase().replace(/[^A-Z0-9]/g, '').slice(0, 8) || 'VIDEO';
    const taken = new Set(Module.FS.readdir('/user').map((n) => n.toUpperCase()));
    for (let n = 1; ; ++n) {
      const suffix = n === 1 ? '' : String(n);
      const name = stem.slice(0, 8 - suffix.length) + suffix + '.FLI';
      if (!taken.has(name)) return name;
    }
  }

  // --- one import ----------------------------------------------------------------------------

  let job = null;

  function secondsText(s) {
    return s >= 60 ? Math.floor(s / 60) + ' min ' + Math.round(s % 60) + ' s' : Math.ceil(s) + ' s';
  }

  function showProgress() {
    const share = job.wanted > 0 ? Math.min(1, job.ticks / job.wanted) : 0;
    bar.value = share;
    const spent = (performance.now() - job.started) / 1000;
    left.textContent = share > 0.02 ? t('aboutLeft', secondsText((spent * (1 - share)) / share))
      : '';
  }

  // Hands one picture to the importer; false once it needs no more.
  async function hand(picture, time, duration) {
    const { bytes } = await picture;
    const answer = await ask('picture', { ...(await picture), time, duration }, [bytes]);
    if (answer.failed) throw new ImportError(answer.failed);
    if (job) {
      job.ticks = answer.ticks;
      showProgress();
    }
    return answer.more;
  }

  // The coding's own planes of the part the fitting keeps, where the browser hands them over
  // (WebCodecs' VideoFrame): the importer then scales and converts them as wtpfli import does.
  // Else the part as RGBA from a canvas.
  const PLANAR = new Set(['I420', 'NV12']);
  // `hd`: BT.709 colours; undefined, as the frame says.
  function planesOf(frame, plan, hd) {
    const [cropLeft, cropTop, cropWidth, cropHeight] = plan;
    const visible = frame.visibleRect;
    const upright = !frame.rotation && !frame.flip && visible.width === frame.displayWidth &&
      visible.height === frame.displayHeight;
    if (!PLANAR.has(frame.format) || !upright || frame.colorSpace?.fullRange) return null;
    // Whole colour samples: an even size, within the picture.
    const even = (size, start, whole) => (size % 2 === 0 ? size : start + size < whole ? size + 1 : size - 1);
    const width = even(cropWidth, cropLeft, visible.width);
    const height = even(cropHeight, cropTop, visible.height);
    const lumaBytes = width * height;
    const chromaBytes = (width / 2) * (height / 2);
    const layout = frame.format === 'NV12'
      ? [{ offset: 0, stride: width }, { offset: lumaBytes, stride: width }]
      : [{ offset: 0, stride: width }, { offset: lumaBytes, stride: width / 2 },
        { offset: lumaBytes + chromaBytes, stride: width / 2 }];
    const bytes = new ArrayBuffer(lumaBytes + 2 * chromaBytes);
    const rect = { x: visible.x + cropLeft, y: visible.y + cropTop, width, height };
    const matrix = hd ?? frame.colorSpace?.matrix === 'bt709';
    return frame.copyTo(bytes, { rect, layout })
      .then(() => ({ bytes, format: frame.format, width, height, hd: matrix }));
  }

  // The part of each picture the fitting keeps; the importer scales it the rest of the way.
  // Through the canvas, the browser shrinks it to at most twice the size on the screen first:
  // its own scaling keeps detail as aliasing, and larger pictures are slow to hand over.
  function cropper(plan) {
    const [cropLeft, cropTop, cropWidth, cropHeight, scaledWidth, scaledHeight] = plan;
    const width = Math.min(cropWidth, 2 * scaledWidth);
    const height = Math.min(cropHeight, 2 * scaledHeight);
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'high';
    const throughCanvas = (source) => {
      context.fillRect(0, 0, width, height);
      context.drawImage(source, cropLeft, cropTop, cropWidth, cropHeight, 0, 0, width, height);
      const bytes = context.getImageData(0, 0, width, height).data.buffer;
      return { bytes, format: 'rgba', width, height };
    };
    // Taken at once (the video goes on); the planes may arrive later.
    const frameOf = (element) => {
      try {
        return new VideoFrame(element, { timestamp: 0 });
      } catch (e) {
        return null;
      }
    };
    return async (source, hd) => {
      const decoded = typeof VideoFrame === 'function' && source instanceof VideoFrame;
      // A decoder's frame is whole at any size: the importer scales it as wtpfli does.
      if (decoded || (width === cropWidth && typeof VideoFrame === 'function')) {
        const frame = decoded ? source : frameOf(source);
        try {
          const planes = frame && planesOf(frame, plan, hd);
          if (planes) return await planes;
        } catch (e) {
          // The canvas below.
        } finally {
          if (!decoded) frame?.close();
        }
      }
      return throughCanvas(source);
    };
  }

  // `clockwise`: the turn the file asks for, where the browser hands the pictures over unturned.
  async function begin(width, height, seconds, clockwise = 0) {
    if (!width || !height) throw new ImportError(t('cannotDecode'));
    const answer = await ask('begin', { width, height, clockwise, pad: fitChoice.value === 'pad',
      seconds });
    if (answer.failed) throw new ImportError(t('cannotImport', answer.failed));
    return cropper(answer.plan);
  }

  function waitFor(target, good, bad, ms) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new ImportError(t('cannotDecode'))), ms);
      target.addEventListener(good, () => { clearTimeout(timer); resolve(); }, { once: true });
      target.addEventListener(bad, () => {
        clearTimeout(timer);
        reject(new ImportError(t('cannotDecode')));
      }, { once: true });
    });
  }

  // Plays the video muted and takes each frame it shows, at its own time.
  async function fromVideoElement(file, seconds) {
    const video = preview;
    const current = job;
    current.decodedBy = 'video';
    video.src = current.url = URL.createObjectURL(file);
    await waitFor(video, 'loadedmetadata', 'error', NO_FRAME_MS);
    current.note(video.duration, seconds);
    const take = await begin(video.videoWidth, video.videoHeight, seconds);
    let last = null;  // the frame taken last: its time, and its spacing to the one before
    let watchdog = null;
    let queued = 0;
    let waiting = false;  // paused for the importer
    const done = new Promise((resolve, reject) => {
      const stall = () => {
        clearTimeout(watchdog);
        watchdog = setTimeout(() => reject(new ImportError(last ? t('stoppedPlaying')
          : t('cannotDecode'))), NO_FRAME_MS);
      };
      const onFrame = (now, meta) => {
        if (job !== current) return;
        stall();
        const time = meta.mediaTime;
        const spacing = last ? Math.max(0.001, time - last.time) : 1 / 30;
        if (last?.presented !== undefined) current.skipped += Math.max(0, meta.presentedFrames - last.presented - 1);
        last = { time, spacing, presented: meta.presentedFrames };
        // Taken now: the video goes on while the importer is busy, up to a point.
        const picture = take(video);
        ++queued;
        if (queued > QUEUE_PAUSE && !waiting) {
          waiting = true;
          clearTimeout(watchdog);
          video.pause();
        }
        current.pending = current.pending.then(() => hand(picture, time, spacing))
          .then((more) => {
            --queued;
            if (!more) resolve();
            else if (waiting && queued < QUEUE_RESUME && job === current) {
              waiting = false;
              stall();
              video.play().catch(reject);
            }
          }, reject);
        video.requestVideoFrameCallback(onFrame);
      };
      video.requestVideoFrameCallback(onFrame);
      video.addEventListener('ended', () => current.pending.then(resolve), { once: true });
      video.addEventListener('error', () => {
        if (last) current.pending.then(() => { current.damaged = true; resolve(); });
        else reject(new ImportError(t('cannotDecode')));
      }, { once: true });
      stall();
    });
    // The first picture before it plays: the first frame shown may come only after it.
    if (video.readyState < 2) await waitFor(video, 'loadeddata', 'error', NO_FRAME_MS);
    const first = take(video);
    current.pending = hand(first, video.currentTime, 0);
    video.muted = true;
    video.playbackRate = PLAYBACK_RATE;
    try {
      await video.play();
    } catch (e) {
      throw new ImportError(t('cannotPlay', e.name || e.message));
    }
    try {
      await done;
    } finally {
      clearTimeout(watchdog);
      video.pause();
    }
    await current.pending;
  }

  // A WebM (VP8, VP9) or MP4/MOV (H.264, HEVC, VP9, AV1) file that the page reads itself
  // (wtp1_webm.js, wtp1_mp4.js), decoded by WebCodecs as fast as the importer takes the
  // pictures: false where the <video> element has to do it.
  const MAX_DEMUXED_BYTES = 512 * 1024 * 1024;
  async function fromVideoDecoder(file, seconds) {
    if (typeof VideoDecoder !== 'function' || file.size > MAX_DEMUXED_BYTES) return false;
    let track;
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      track = window.wtp1Webm(bytes) ?? window.wtp1Mp4(bytes);
    } catch (e) {
      return false;
    }
    if (!track) return false;
    const config = { codec: track.codec, codedWidth: track.width, codedHeight: track.height };
    if (track.description) config.description = track.description;
    try {
      if (!(await VideoDecoder.isConfigSupported(config)).supported) return false;
    } catch (e) {
      return false;
    }
    const current = job;
    current.decodedBy = 'VideoDecoder ' + track.codec;
    current.note(track.duration, seconds);
    current.damaged = Boolean(track.cut);
    const take = await begin(track.width, track.height, seconds, track.clockwise ?? 0);
    let queued = 0;
    let more = true;
    let failure = null;  // the importer's: the end
    let last = null;  // the frame decoded last, held until the next one says how long it shows
    const handOver = (frame) => {
      const time = frame.timestamp / 1e6;
      if (last && time <= last.time) {
        frame.close();  // shown already, before a damaged part
        return;
      }
      if (last) {
        const { picture, time: from } = last;
        ++queued;
        current.pending = current.pending.then(() => (more ? hand(picture, from, time - from) : false))
          .then((wanted) => { --queued; more = more && wanted; }, (e) => { failure = failure ?? e; });
      }
      // The decoder calls colours of unknown kind BT.709; wtpfli takes them as BT.601.
      last = { picture: take(frame, track.bt709), time };
      last.picture.finally(() => frame.close());
    };
    const going = () => more && !failure && job === current;
    const sleep = () => new Promise((resolve) => setTimeout(resolve, 4));
    // As wtpfli import does, a damaged part is left out and the decoding goes on: here, as the
    // browser's decoder stops at the first damage, with a new one from the next key frame
    // after the pictures it gave.
    let start = 0;
    while (start < track.frames.length && going()) {
      let broken = false;
      const decoder = new VideoDecoder({ output: handOver, error: () => { broken = true; } });
      try {
        decoder.configure(config);
        for (let i = start; i < track.frames.length; ++i) {
          while (going() && !broken && (queued > QUEUE_PAUSE || decoder.decodeQueueSize > 8)) await sleep();
          if (!going() || broken) break;
          const f = track.frames[i];
          decoder.decode(new EncodedVideoChunk({ type: f.key ? 'key' : 'delta',
            timestamp: Math.round(f.time * 1e6), data: f.data }));
        }
        if (going() && !broken) await decoder.flush();
      } catch (e) {
        broken = true;
      } finally {
        if (decoder.state !== 'closed') decoder.close();
      }
      if (!broken) break;
      current.damaged = true;
      const after = last?.time ?? -Infinity;
      const next = track.frames.findIndex((f, i) => i > start && f.key && f.time > after);
      start = next < 0 ? track.frames.length : next;
    }
    if (last && going()) {
      const spacing = track.frames.length > 1 ? track.duration / track.frames.length : 1 / 30;
      const { picture, time } = last;
      current.pending = current.pending.then(() => hand(picture, time, spacing))
        .catch((e) => { failure = failure ?? e; });
    }
    await current.pending;
    if (failure) {
      throw failure instanceof ImportError ? failure
        : new ImportError(t('cannotImportWhy', failure.message || failure));
    }
    return true;
  }

  // An animated GIF, frame by frame at the times its delays give.
  async function fromImageDecoder(file, seconds) {
    let decoder;
    try {
      decoder = new ImageDecoder({ data: file.stream(), type: 'image/gif' });
      await decoder.tracks.ready;
      await decoder.completed;
    } catch (e) {
      throw new ImportError(t('cannotDecodeGif'));
    }
    const track = decoder.tracks.selectedTrack;
    let time = 0;
    let take = null;
    try {
      for (let i = 0; i < track.frameCount && job; ++i) {
        const { image } = await decoder.decode({ frameIndex: i });
        if (!take) take = await begin(image.displayWidth, image.displayHeight, seconds);
        const duration = Math.max(0.02, (image.duration ?? 100000) / 1e6);
        const picture = take(image);
        image.close();
        if (!(await hand(picture, time, duration))) break;
        time += duration;
      }
    } finally {
      decoder.close();
    }
    job?.note(time, seconds);
  }

  async function importVideo(file) {
    if (file.size > MAX_VIDEO_BYTES) throw new ImportError(t('videoTooLarge'));
    const seconds = Number(lengthChoice.value);
    const gif = file.type === 'image/gif' || /\.gif$/i.test(String(file.name));
    if (gif && typeof ImageDecoder === 'function') await fromImageDecoder(file, seconds);
    else if (!(await fromVideoDecoder(file, seconds))) await fromVideoElement(file, seconds);
    if (!job) return null;
    const answer = await ask('finish');
    if (answer.failed) {
      throw new ImportError(answer.failed === 'no video frames'
        ? t('noPictures') : t('cannotImport', answer.failed));
    }
    if (job) job.memory = answer.memory;
    // A module's memory only grows: the next video gets a new one, and the game this back.
    dropWorker('done');
    return answer.file;
  }

  async function store(file, bytes) {
    const name = dosName(file.name);
    const result = await page.addFiles([new File([bytes], name)]);
    if (!result || result.kept.length === 0) {
      const why = result?.refused[0]?.reason ?? t('notRunning');
      throw new ImportError(t('notPutOnD', name, why));
    }
    if (!result.stored) {
      // Kept only until the page closes would lose it unnoticed: it goes at once.
      try { Module.FS.unlink('/user/' + name); } catch (e) { /* gone already */ }
      throw new ImportError(t('storageFull', name));
    }
    return result.kept[0].dosName;
  }

  function finishJob(message, error) {
    const skipped = job?.skipped ?? 0;
    const decodedBy = job?.decodedBy;
    const memory = job?.memory;
    if (job?.url) URL.revokeObjectURL(job.url);
    preview.removeAttribute('src');
    preview.load();
    job = null;
    text.textContent = message;
    text.classList.toggle('error', error);
    bar.hidden = true;
    left.textContent = '';
    startButton.hidden = true;
    cancelButton.textContent = t('close');
    page.lastVideo = { message, error, skipped, decodedBy, memory };
  }

  async function run(file) {
    const label = String(file.name);
    job = {
      file, started: performance.now(), ticks: 0, wanted: 0, pending: Promise.resolve(),
      damaged: false, notes: [], skipped: 0,
      note(duration, seconds) {
        if (!Number.isFinite(duration) || duration <= 0) return;
        this.span = Math.min(duration, seconds);
        this.wanted = Math.ceil(this.span * TICKS_PER_SECOND - 1e-9);
        if (duration > seconds + 0.5) {
          this.notes.push(t('keptFirst', seconds, secondsText(duration)));
        }
      },
    };
    const mine = job;
    text.textContent = t('making', label);
    text.classList.remove('error');
    bar.hidden = false;
    bar.value = 0;
    startButton.hidden = true;
    cancelButton.textContent = t('cancel');
    try {
      const bytes = await importVideo(file);
      if (job !== mine) return;
      const name = await store(file, bytes);
      // As wtpfli import says it.
      const got = mine.ticks / TICKS_PER_SECOND;
      const wanted = mine.span ?? 0;
      const shown = (s) => Number(s.toPrecision(3)) + ' s';
      if (mine.damaged || (wanted > 0 && got < wanted - 1)) {
        mine.notes.push(got < wanted - 1 ? t('onlyRead', shown(got), shown(wanted))
          : t('damaged'));
      }
      const took = (performance.now() - mine.started) / 1000;
      finishJob(t('madeOnD', name, secondsText(took),
        mine.notes.length ? ' (' + mine.notes.join('; ') + ')' : ''), false);
    } catch (e) {
      if (job !== mine) return;
      dropWorker('cancelled');
      finishJob(t('nothingStored', label, e instanceof ImportError ? e.message : t('importFailed', e)),
        true);
    }
  }

  function offer(file) {
    if (job) return;
    if (!page.ready) {
      document.getElementById('status').textContent = t('stillLoadingVideo');
      return;
    }
    panel.hidden = false;
    text.textContent = t('asPuzzle', String(file.name));
    text.classList.remove('error');
    bar.hidden = true;
    left.textContent = '';
    startButton.hidden = false;
    cancelButton.textContent = t('cancel');
    startButton.onclick = () => run(file);
    // The importer loads while the player chooses.
    ask('load');
    startButton.focus();
  }

  cancelButton.addEventListener('click', () => {
    if (job) {
      dropWorker('cancelled');
      finishJob(t('cancelled'), false);
      page.lastVideo.cancelled = true;
    }
    panel.hidden = true;
    document.getElementById('canvas').focus();
  });
  document.getElementById('video-pick').addEventListener('change', (e) => {
    const [file] = e.target.files;
    if (file) offer(file);
    e.target.value = '';
  });
  // Dropped videos come here; the page takes the rest.
  page.takeVideos = (files) => {
    const videos = files.filter(isVideo);
    if (videos.length > 0) offer(videos[0]);
    return files.filter((f) => !isVideo(f));
  };
})();
