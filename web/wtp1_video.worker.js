'use strict';
// The page's video importer off the main thread, so that the game keeps its frames: the
// importer module (wtp1_import.js and .wasm, loaded only now) takes the pictures the page
// decoded and answers each message with the same id.
importScripts('wtp1_import.js');

const loading = wtp1Importer();
let handle = 0;

function failure(m) {
  return m.UTF8ToString(m._wtp1_import_error(handle));
}

function end(m) {
  if (handle) m._wtp1_import_end(handle);
  handle = 0;
}

const answers = {
  load() {
    return {};
  },
  begin(m, { width, height, clockwise = 0, pad, seconds }) {
    end(m);
    handle = m._wtp1_import_begin(width, height, clockwise, pad ? 1 : 0, seconds);
    const failed = failure(m);
    if (failed) return { failed };
    return { plan: [0, 1, 2, 3, 4, 5].map((i) => m._wtp1_import_plan(handle, i)) };
  },
  // rgba: width x height RGBA pixels; else the planes of `format` I420 or NV12.
  picture(m, { bytes, format, width, height, hd, time, duration }) {
    if (!handle) return { more: false };
    m.HEAPU8.set(new Uint8Array(bytes), m._wtp1_import_picture(handle, bytes.byteLength));
    const taken = format === 'rgba'
      ? m._wtp1_import_add_rgba(handle, width, height, time, duration)
      : m._wtp1_import_add_yuv(handle, width, height, format === 'NV12' ? 1 : 0, hd ? 1 : 0, time,
        duration);
    if (taken < 0) return { failed: failure(m) };
    return { more: taken === 1, ticks: m._wtp1_import_ticks_done(handle) };
  },
  finish(m) {
    const size = m._wtp1_import_finish(handle);
    if (size < 0) return { failed: failure(m) };
    const at = m._wtp1_import_file(handle);
    const file = m.HEAPU8.slice(at, at + size).buffer;
    // What the import took: the most its waiting pictures held, and the module's whole memory.
    const memory = { pictures: m._wtp1_import_picture_bytes(handle), module: m.HEAPU8.length };
    end(m);
    return { file, memory, transfer: [file] };
  },
  cancel(m) {
    end(m);
    return {};
  },
};

onmessage = async ({ data }) => {
  let m;
  try {
    m = await loading;
  } catch (e) {
    postMessage({ id: data.id, failed: 'the importer could not be loaded (' + e + ')' });
    return;
  }
  let answer;
  try {
    answer = answers[data.type](m, data);
  } catch (e) {
    answer = { failed: 'the importer stopped (' + (e.message || e) + ')' };
    handle = 0;
  }
  const { transfer = [], ...rest } = answer;
  postMessage({ id: data.id, ...rest }, transfer);
};
