'use strict';
// The video track of a WebM file (VP8 or VP9) as WebCodecs' VideoDecoder takes it: the frames'
// data, times and key flags, read from the file's EBML. Null where the page should rather let
// a <video> element play the file: another codec, laced blocks, a display size of its own.
window.wtp1Webm = (() => {
  const ID = {
    ebml: 0x1a45dfa3, segment: 0x18538067, info: 0x1549a966, timecodeScale: 0x2ad7b1,
    duration: 0x4489, tracks: 0x1654ae6b, trackEntry: 0xae, trackNumber: 0xd7, trackType: 0x83,
    codecId: 0x86, video: 0xe0, pixelWidth: 0xb0, pixelHeight: 0xba, displayWidth: 0x54b0,
    displayHeight: 0x54ba, cluster: 0x1f43b675, timecode: 0xe7, simpleBlock: 0xa3,
    blockGroup: 0xa0, block: 0xa1, referenceBlock: 0xfb, colour: 0x55b0,
    matrixCoefficients: 0x55b1,
  };
  // Elements whose children are read; the rest are skipped whole.
  const MASTERS = new Set([ID.segment, ID.info, ID.tracks, ID.trackEntry, ID.video, ID.colour,
    ID.cluster, ID.blockGroup]);
  const CODECS = { V_VP8: 'vp8', V_VP9: 'vp09.00.10.08' };

  class Unusable extends Error {}

  function vint(bytes, at, keepMarker) {
    const first = bytes[at];
    if (first === undefined || first === 0) throw new Unusable('no EBML number');
    let length = 1;
    while (!(first & (0x80 >> (length - 1)))) ++length;
    let value = keepMarker ? first : first & (0xff >> length);
    let allOnes = value === (0xff >> length);
    for (let i = 1; i < length; ++i) {
      const b = bytes[at + i];
      if (b === undefined) throw new Unusable('cut off');
      value = value * 256 + b;
      allOnes = allOnes && b === 0xff;
    }
    return { value, length, unknown: !keepMarker && allOnes };
  }

  function unsigned(bytes, at, size) {
    let value = 0;
    for (let i = 0; i < size; ++i) value = value * 256 + bytes[at + i];
    return value;
  }

  function float(bytes, at, size) {
    const view = new DataView(bytes.buffer, bytes.byteOffset + at, size);
    return size === 4 ? view.getFloat32(0) : view.getFloat64(0);
  }

  // Every element in order, masters opened; an element of unknown size (a live recording)
  // is read as if its children followed at its own level.
  function* elements(bytes) {
    let at = 0;
    const ends = [bytes.length];
    while (at < bytes.length) {
      while (at >= ends[ends.length - 1] && ends.length > 1) ends.pop();
      const id = vint(bytes, at, true);
      const size = vint(bytes, at + id.length, false);
      const start = at + id.length + size.length;
      const end = size.unknown ? ends[ends.length - 1] : start + size.value;
      if (end > bytes.length && !MASTERS.has(id.value) && id.value !== ID.simpleBlock &&
          id.value !== ID.block) {
        return;  // cut off: what came before is kept
      }
      yield { id: id.value, start, end: Math.min(end, bytes.length) };
      if (MASTERS.has(id.value)) {
        if (!size.unknown) ends.push(Math.min(end, bytes.length));
        at = start;
      } else {
        at = end;
      }
    }
  }

  function parse(bytes) {
    let scale = 1e6;
    let duration = 0;
    const tracks = [];
    let track = null;
    let cluster = 0;
    let group = null;
    const frames = [];
    let video = null;
    const addBlock = (start, end, key) => {
      const number = vint(bytes, start, false);
      if (!video || number.value !== video.number) return false;
      const at = start + number.length;
      const relative = (bytes[at] << 24 >> 16) | bytes[at + 1];
      const flags = bytes[at + 2];
      if (flags & 0x06) throw new Unusable('laced blocks');
      frames.push({ time: ((cluster + relative) * scale) / 1e9, key: key ?? Boolean(flags & 0x80),
        data: bytes.subarray(at + 3, end) });
      return true;
    };
    for (const e of elements(bytes)) {
      const size = e.end - e.start;
      switch (e.id) {
        case ID.timecodeScale: scale = unsigned(bytes, e.start, size); break;
        case ID.duration: duration = float(bytes, e.start, size); break;
        case ID.trackEntry: track = { number: 0, type: 0, codec: '' }; tracks.push(track); break;
        case ID.trackNumber: if (track) track.number = unsigned(bytes, e.start, size); break;
        case ID.trackType: if (track) track.type = unsigned(bytes, e.start, size); break;
        case ID.codecId:
          if (track) track.codec = new TextDecoder().decode(bytes.subarray(e.start, e.end)).replace(/\0+$/, '');
          break;
        case ID.pixelWidth: if (track) track.width = unsigned(bytes, e.start, size); break;
        case ID.pixelHeight: if (track) track.height = unsigned(bytes, e.start, size); break;
        case ID.displayWidth: if (track) track.displayWidth = unsigned(bytes, e.start, size); break;
        case ID.displayHeight: if (track) track.displayHeight = unsigned(bytes, e.start, size); break;
        case ID.matrixCoefficients: if (track) track.matrix = unsigned(bytes, e.start, size); break;
        case ID.cluster:
          video = video ?? tracks.find((t) => t.type === 1) ?? null;
          if (!video) throw new Unusable('no video track');
          break;
        case ID.timecode: cluster = unsigned(bytes, e.start, size); break;
        case ID.simpleBlock: addBlock(e.start, e.end); break;
        case ID.blockGroup: group = { end: e.end, key: true }; break;
        case ID.referenceBlock: if (group) group.key = false; break;
        case ID.block:
          if (addBlock(e.start, e.end, null) && group) group.at = frames.length - 1;
          break;
        default: break;
      }
      // A block's key flag comes from its group's reference, which may follow the block.
      if (group && e.end >= group.end) {
        if (group.at !== undefined && frames[group.at]) frames[group.at].key = group.key;
        group = null;
      }
    }
    return { video, frames, duration: (duration * scale) / 1e9 };
  }

  // { codec, width, height, duration (s, 0 unknown), bt709 (the colours' matrix), frames:
  // [{ time, key, data }] } or null.
  return function read(bytes) {
    try {
      if (vint(bytes, 0, true).value !== ID.ebml) return null;
      const { video, frames, duration } = parse(bytes);
      const codec = video && CODECS[video.codec];
      if (!codec || !video.width || !video.height || frames.length === 0) return null;
      const shownOtherwise = (video.displayWidth && video.displayWidth !== video.width) ||
        (video.displayHeight && video.displayHeight !== video.height);
      if (shownOtherwise || !frames[0].key) return null;
      return { codec, width: video.width, height: video.height, duration, frames,
        bt709: video.matrix === 1 };
    } catch (e) {
      if (e instanceof Unusable) return null;
      throw e;
    }
  };
})();
