// Reads the native headless host's captures: 8-bit indexed PNGs.
import fs from 'node:fs';
import zlib from 'node:zlib';

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// One byte a pixel: each filtered row undone against the row above.
function unfilter(data, width, height) {
  const pixels = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    const type = data[y * (width + 1)];
    for (let x = 0; x < width; ++x) {
      const raw = data[y * (width + 1) + 1 + x];
      const left = x > 0 ? pixels[y * width + x - 1] : 0;
      const up = y > 0 ? pixels[(y - 1) * width + x] : 0;
      const upLeft = x > 0 && y > 0 ? pixels[(y - 1) * width + x - 1] : 0;
      const predictors = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)];
      if (type > 4) throw new Error('unknown PNG filter ' + type);
      pixels[y * width + x] = (raw + predictors[type]) & 0xff;
    }
  }
  return pixels;
}

export function readIndexedPng(file) {
  const bytes = fs.readFileSync(file);
  let pos = 8;
  let width = 0;
  let height = 0;
  let palette = new Uint8Array(0);
  const idat = [];
  while (pos < bytes.length) {
    const length = bytes.readUInt32BE(pos);
    const type = bytes.toString('latin1', pos + 4, pos + 8);
    const body = bytes.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3) throw new Error(`${file}: not an 8-bit indexed PNG`);
    } else if (type === 'PLTE') {
      palette = new Uint8Array(body);
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    pos += 12 + length;
  }
  const pixels = unfilter(zlib.inflateSync(Buffer.concat(idat)), width, height);
  return { width, height, pixels, palette };
}
