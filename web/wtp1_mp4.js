'use strict';
// The video track of an MP4 or MOV file (H.264, HEVC, VP9, AV1) as WebCodecs' VideoDecoder takes
// it: the samples' data, presentation times (edit list applied, as ffmpeg does), key flags and
// the turn the file asks for, from the file's boxes. A file cut off in its media data keeps the
// samples before the cut. Null where the page should rather let a <video> element play the
// file: another codec, a mirrored or stretched picture, tables it does not follow.
window.wtp1Mp4 = (() => {
  class Unusable extends Error {}

  const CONTAINERS = new Set(['moov', 'trak', 'mdia', 'minf', 'stbl', 'edts']);

  function u32(b, at) {
    return ((b[at] << 24) >>> 0) + (b[at + 1] << 16) + (b[at + 2] << 8) + b[at + 3];
  }
  function u64(b, at) {
    return u32(b, at) * 4294967296 + u32(b, at + 4);
  }
  function i32(b, at) {
    return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
  }

  // The boxes between `from` and `to`, each { type, start (of its content), end }; with `cut`,
  // a last box that runs past `to` (a file cut off) ends there, marked cut.
  function* boxes(b, from, to, cut = false) {
    let at = from;
    while (at + 8 <= to) {
      let size = u32(b, at);
      const type = String.fromCharCode(b[at + 4], b[at + 5], b[at + 6], b[at + 7]);
      let start = at + 8;
      if (size === 1) {
        size = u64(b, at + 8);
        start += 8;
      } else if (size === 0) {
        size = to - at;
      }
      if (cut && size >= 8 && at + size > to) {
        yield { type, start, end: to, cut: true };
        return;
      }
      if (size < 8 || at + size > to) throw new Unusable('a box past its end');
      yield { type, start, end: at + size };
      at += size;
    }
  }

  function find(b, from, to, path) {
    for (const box of boxes(b, from, to)) {
      if (box.type !== path[0]) continue;
      if (path.length === 1) return box;
      const inner = find(b, box.start, box.end, path.slice(1));
      if (inner) return inner;
    }
    return null;
  }

  function videoTrack(b, moov) {
    for (const trak of boxes(b, moov.start, moov.end)) {
      if (trak.type !== 'trak') continue;
      const hdlr = find(b, trak.start, trak.end, ['mdia', 'hdlr']);
      if (hdlr && String.fromCharCode(...b.subarray(hdlr.start + 8, hdlr.start + 12)) === 'vide') return trak;
    }
    throw new Unusable('no video track');
  }

  // How far the track's matrix turns the picture clockwise (as wtpfli reads it): 0, 90, 180 or
  // 270, or null for any other matrix (a mirror, a stretch), which is left to <video>.
  function clockwiseOf(b, trak) {
    const tkhd = find(b, trak.start, trak.end, ['tkhd']);
    if (!tkhd) return null;
    const at = tkhd.start + (b[tkhd.start] === 1 ? 52 : 40);
    const [a, bb, u, c, d, v, , , w] = Array.from({ length: 9 }, (_, i) => i32(b, at + i * 4));
    if (u !== 0 || v !== 0 || w !== 0x40000000) return null;
    const one = 0x10000;
    const turns = { 0: [one, 0, 0, one], 90: [0, one, -one, 0], 180: [-one, 0, 0, -one],
      270: [0, -one, one, 0] };
    const found = Object.entries(turns).find(([, m]) => m[0] === a && m[1] === bb && m[2] === c && m[3] === d);
    return found ? Number(found[0]) : null;
  }

  function table(b, box, entry, read) {
    if (!box) return [];
    const count = u32(b, box.start + 4);
    const out = new Array(count);
    for (let i = 0; i < count; ++i) out[i] = read(box.start + 8 + i * entry);
    return out;
  }

  function samples(b, stbl, timescale, mediaStart) {
    const get = (type) => find(b, stbl.start, stbl.end, [type]);
    const stsz = get('stsz');
    if (!stsz) throw new Unusable('no sample sizes');
    const fixed = u32(b, stsz.start + 4);
    const count = u32(b, stsz.start + 8);
    const sizes = fixed ? new Array(count).fill(fixed)
      : Array.from({ length: count }, (_, i) => u32(b, stsz.start + 12 + i * 4));
    const co64 = get('co64');
    const offsets = co64 ? table(b, co64, 8, (at) => u64(b, at)) : table(b, get('stco'), 4, (at) => u32(b, at));
    const toChunk = table(b, get('stsc'), 12, (at) => ({ first: u32(b, at), per: u32(b, at + 4) }));
    const deltas = table(b, get('stts'), 8, (at) => ({ n: u32(b, at), delta: u32(b, at + 4) }));
    const ctts = get('ctts');
    const shifts = table(b, ctts, 8, (at) => ({ n: u32(b, at), shift: i32(b, at + 4) }));
    const stss = get('stss');
    const keys = stss ? new Set(table(b, stss, 4, (at) => u32(b, at))) : null;
    if (offsets.length === 0 || toChunk.length === 0 || deltas.length === 0) throw new Unusable('empty tables');

    const out = [];
    let sample = 0;
    for (let c = 0; c < toChunk.length; ++c) {
      const lastChunk = c + 1 < toChunk.length ? toChunk[c + 1].first - 1 : offsets.length;
      for (let chunk = toChunk[c].first; chunk <= lastChunk; ++chunk) {
        let at = offsets[chunk - 1];
        for (let k = 0; k < toChunk[c].per && sample < count; ++k, ++sample) {
          out.push({ at, size: sizes[sample], key: keys ? keys.has(sample + 1) : true });
          at += sizes[sample];
        }
      }
    }
    if (out.length !== count) throw new Unusable('samples outside the chunks');
    let decodeTime = 0;
    let s = 0;
    for (const { n, delta } of deltas) {
      for (let i = 0; i < n && s < count; ++i, ++s) {
        out[s].decode = decodeTime;
        decodeTime += delta;
      }
    }
    s = 0;
    for (const { n, shift } of shifts) {
      for (let i = 0; i < n && s < count; ++i, ++s) out[s].shift = shift;
    }
    let kept = 0;
    for (const x of out) {
      if (x.decode === undefined) throw new Unusable('a sample without a time');
      if (x.at + x.size > b.length) break;  // cut off here: the samples before it are kept
      x.time = (x.decode + (x.shift ?? 0) - mediaStart) / timescale;
      x.data = b.subarray(x.at, x.at + x.size);
      ++kept;
    }
    return { frames: out.slice(0, kept), duration: decodeTime / timescale, cut: kept < count };
  }

  // Where the presentation starts in the media's time: the first edit that is not empty.
  function mediaStartOf(b, trak) {
    const elst = find(b, trak.start, trak.end, ['edts', 'elst']);
    if (!elst) return 0;
    const version = b[elst.start];
    const count = u32(b, elst.start + 4);
    const entry = version === 1 ? 20 : 12;
    for (let i = 0; i < count; ++i) {
      const at = elst.start + 8 + i * entry;
      const mediaTime = version === 1 ? u64(b, at + 8) : i32(b, at + 4);
      if (mediaTime >= 0 && mediaTime < 2 ** 53 && mediaTime !== 0xffffffff) {
        if (i > 0) throw new Unusable('an edit list that starts late');
        return mediaTime;
      }
    }
    return 0;
  }

  const hex = (v) => v.toString(16).padStart(2, '0');
  const two = (v) => String(v).padStart(2, '0');

  // The codec string WebCodecs asks for, from the sample entry's configuration box, and the
  // box as the decoder's description where the codec takes one: { codec, description } or null.
  const CODECS = {
    avc1: 'avcC', avc3: 'avcC', hvc1: 'hvcC', hev1: 'hvcC', vp09: 'vpcC', av01: 'av1C',
  };
  function codecOf(b, entryType, box) {
    const at = box.start;
    switch (box.type) {
      case 'avcC':
        return { codec: entryType + '.' + hex(b[at + 1]) + hex(b[at + 2]) + hex(b[at + 3]),
          description: b.slice(at, box.end) };
      case 'hvcC': {
        const spaces = ['', 'A', 'B', 'C'];
        const profile = b[at + 1];
        let flags = 0;  // the compatibility flags, bit-reversed
        const compatible = u32(b, at + 2);
        for (let i = 0; i < 32; ++i) flags = flags * 2 + ((compatible >>> i) & 1);
        const constraints = Array.from(b.subarray(at + 6, at + 12));
        while (constraints.length > 1 && constraints[constraints.length - 1] === 0) constraints.pop();
        return { codec: [entryType, spaces[profile >> 6] + (profile & 0x1f), flags.toString(16),
          (profile & 0x20 ? 'H' : 'L') + b[at + 12], ...constraints.map((x) => x.toString(16))].join('.'),
        description: b.slice(at, box.end) };
      }
      case 'vpcC':  // a full box: version and flags first
        return { codec: 'vp09.' + two(b[at + 4]) + '.' + two(b[at + 5]) + '.' + two(b[at + 6] >> 4),
          bt709: b[at + 9] === 1 };
      case 'av1C': {
        const depth = b[at + 2] & 0x40 ? (b[at + 2] & 0x20 ? 12 : 10) : 8;
        return { codec: 'av01.' + (b[at + 1] >> 5) + '.' + two(b[at + 1] & 0x1f) +
          (b[at + 2] & 0x80 ? 'H' : 'M') + '.' + two(depth) };
      }
      default:
        return null;
    }
  }

  // The colours' matrix (1 BT.709, as ISO/IEC 23091-2 numbers them) that a colr box of the
  // sample entry gives (nclx, or QuickTime's nclc), or undefined.
  function colrMatrix(b, box) {
    const kind = String.fromCharCode(...b.subarray(box.start, box.start + 4));
    if ((kind !== 'nclx' && kind !== 'nclc') || box.end - box.start < 10) return undefined;
    return (b[box.start + 8] << 8) | b[box.start + 9];
  }

  // The bits of a NAL unit's payload, emulation prevention bytes taken out.
  function bitReader(nal) {
    const bytes = [];
    for (let i = 0; i < nal.length; ++i) {
      if (i >= 2 && nal[i] === 3 && nal[i - 1] === 0 && nal[i - 2] === 0) continue;
      bytes.push(nal[i]);
    }
    let at = 0;
    const bit = () => {
      if (at >= bytes.length * 8) throw new Unusable('a parameter set cut short');
      const v = (bytes[at >> 3] >> (7 - (at & 7))) & 1;
      ++at;
      return v;
    };
    const u = (n) => { let v = 0; for (let i = 0; i < n; ++i) v = v * 2 + bit(); return v; };
    const ue = () => {
      let zeros = 0;
      while (bit() === 0) if (++zeros > 31) throw new Unusable('a parameter set out of range');
      return 2 ** zeros - 1 + u(zeros);
    };
    const se = () => { const v = ue(); return v % 2 ? (v + 1) / 2 : -v / 2; };
    return { u, ue, se };
  }

  const HIGH_PROFILES = new Set([100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135]);
  // The matrix that the first sequence parameter set of an avcC box gives in its VUI, or
  // undefined: phones often say it there only.
  function avcMatrix(b, box) {
    const at = box.start;
    if ((b[at + 5] & 0x1f) === 0) return undefined;
    const length = (b[at + 6] << 8) | b[at + 7];
    const r = bitReader(b.subarray(at + 9, Math.min(at + 8 + length, box.end)));  // NAL header skipped
    const profile = r.u(8);
    r.u(16);  // constraints, level
    r.ue();
    if (HIGH_PROFILES.has(profile)) {
      const chroma = r.ue();
      if (chroma === 3) r.u(1);
      r.ue();
      r.ue();
      r.u(1);
      if (r.u(1)) {
        for (let i = 0; i < (chroma === 3 ? 12 : 8); ++i) {
          if (!r.u(1)) continue;
          let last = 8;
          let next = 8;
          for (let j = 0; j < (i < 6 ? 16 : 64); ++j) {
            if (next !== 0) next = (last + r.se() + 256) % 256;
            last = next === 0 ? last : next;
          }
        }
      }
    }
    r.ue();
    const order = r.ue();
    if (order === 0) {
      r.ue();
    } else if (order === 1) {
      r.u(1);
      r.se();
      r.se();
      for (let n = r.ue(); n > 0; --n) r.se();
    }
    r.ue();
    r.u(1);
    r.ue();
    r.ue();
    if (!r.u(1)) r.u(1);
    r.u(1);
    if (r.u(1)) for (let i = 0; i < 4; ++i) r.ue();
    if (!r.u(1)) return undefined;  // no VUI
    if (r.u(1) && r.u(8) === 255) r.u(32);
    if (r.u(1)) r.u(1);
    if (!r.u(1)) return undefined;
    r.u(4);
    if (!r.u(1)) return undefined;
    r.u(16);
    return r.u(8);
  }

  // Whether the pictures are BT.709 colours: as the container says, else as the stream's own
  // parameters say; BT.601 where neither says so, as wtpfli import takes them.
  function isBt709(b, config, colr, avcC) {
    let matrix = colr ? colrMatrix(b, colr) : undefined;
    if (matrix === undefined && avcC) {
      try {
        matrix = avcMatrix(b, avcC);
      } catch (e) {
        if (!(e instanceof Unusable)) throw e;
      }
    }
    return matrix === undefined ? Boolean(config.bt709) : matrix === 1;
  }

  // { codec, description, width, height, clockwise, duration, cut, frames: [{ time, key,
  // data }] } or null; frames in decoding order.
  return function read(bytes) {
    try {
      const top = [...boxes(bytes, 0, bytes.length, true)];
      if (!top.some((x) => x.type === 'ftyp')) return null;
      const moov = top.find((x) => x.type === 'moov');
      if (!moov || moov.cut) return null;
      const trak = videoTrack(bytes, moov);
      const clockwise = clockwiseOf(bytes, trak);
      if (clockwise === null) return null;
      const mdhd = find(bytes, trak.start, trak.end, ['mdia', 'mdhd']);
      const timescale = bytes[mdhd.start] === 1 ? u32(bytes, mdhd.start + 20) : u32(bytes, mdhd.start + 12);
      const stbl = find(bytes, trak.start, trak.end, ['mdia', 'minf', 'stbl']);
      const stsd = find(bytes, stbl.start, stbl.end, ['stsd']);
      const entry = [...boxes(bytes, stsd.start + 8, stsd.end)][0];
      if (!entry || !CODECS[entry.type]) return null;
      const width = (bytes[entry.start + 24] << 8) | bytes[entry.start + 25];
      const height = (bytes[entry.start + 26] << 8) | bytes[entry.start + 27];
      let config = null;
      let configBox = null;
      let colr = null;
      let stretched = false;
      for (const x of boxes(bytes, entry.start + 78, entry.end)) {
        if (x.type === CODECS[entry.type]) {
          config = codecOf(bytes, entry.type, x);
          configBox = x;
        }
        if (x.type === 'colr') colr = colr ?? x;
        if (x.type === 'pasp' && u32(bytes, x.start) !== u32(bytes, x.start + 4)) stretched = true;
      }
      if (!config || stretched || !timescale) return null;
      const { frames, duration, cut } = samples(bytes, stbl, timescale, mediaStartOf(bytes, trak));
      if (frames.length === 0 || !frames[0].key) return null;
      const bt709 = isBt709(bytes, config, colr, configBox?.type === 'avcC' ? configBox : null);
      return { ...config, bt709, width, height, clockwise, duration, cut, frames };
    } catch (e) {
      if (e instanceof Unusable || e instanceof RangeError || e instanceof TypeError) return null;
      throw e;
    }
  };
})();
