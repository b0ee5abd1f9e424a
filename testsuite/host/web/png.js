// Reads a PNG (8 bits a channel, grey, RGB or RGBA, not interlaced) into
// { width, height, channels, colorType, rgb(x, y), alpha(x, y) }, for checking pixels.
"use strict";
const zlib = require("zlib");

function decodePng(buf) {
  const sig = [137, 80, 78, 71, 13, 10, 26, 10];
  if (buf.length < 8 || sig.some((b, i) => buf[i] !== b)) throw new Error("not a PNG");
  let pos = 8, width = 0, height = 0, depth = 0, colorType = 0, interlace = 0;
  const idat = [];
  while (pos + 8 <= buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString("ascii", pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      depth = data[8];
      colorType = data[9];
      interlace = data[12];
    } else if (type === "IDAT") {
      idat.push(data);
    } else if (type === "IEND") {
      break;
    }
    pos += 12 + len;
  }
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[colorType];
  if (depth !== 8 || !channels || interlace !== 0) {
    throw new Error(`unsupported PNG: depth ${depth}, colour type ${colorType}, interlace ${interlace}`);
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const px = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? px[y * stride + x - channels] : 0;
      const b = y > 0 ? px[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? px[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error("bad PNG filter " + filter);
      px[y * stride + x] = v & 255;
    }
  }
  return {
    width, height, channels, colorType,
    rgb(x, y) {
      const i = (y * width + x) * channels;
      return channels >= 3 ? [px[i], px[i + 1], px[i + 2]] : [px[i], px[i], px[i]];
    },
    alpha(x, y) {
      const i = (y * width + x) * channels;
      return channels === 4 ? px[i + 3] : channels === 2 ? px[i + 1] : 255;
    },
  };
}

// A photo as the page may offer it: RGB, or RGBA (what the browsers' own
// encoders write) with every pixel opaque.
function opaqueColour(png) {
  if (png.colorType === 2) return true;
  if (png.colorType !== 6) return false;
  for (let y = 0; y < png.height; y++) {
    for (let x = 0; x < png.width; x++) if (png.alpha(x, y) !== 255) return false;
  }
  return true;
}

module.exports = { decodePng, opaqueColour };
