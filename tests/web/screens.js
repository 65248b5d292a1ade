// screens.js -- what the page's picture tests hold a screenshot to: the frames the core composes
// and the window's sharp 4:3 scale of them (both from the WebAssembly harnesses, built from the
// sources the page is built from), the closing text as the console font draws it, and the
// measures of a device-pixel screenshot against them.
'use strict';
const fs = require('fs');
const path = require('path');
const {PNG} = require('pngjs');

const {closingText, closingLines} = require('./closing_text');

// The 255 frames of the loop as the core composes them, 64,000 palette indices each; frame n
// (from 1) is frames[(n - 1) % 255].
function coreFrames(harnessFile) {
  return new Promise((resolve, reject) => {
    const frames = [];
    require(path.resolve(harnessFile))({
      onFrame(pixels, frame) {
        if (frame <= 255) frames.push(Uint8Array.from(pixels));
        return frame === 255;
      },
      onLine() {},
      onEnd(status, why) {
        if (status === 0 && frames.length === 255) resolve(frames);
        else reject(new Error(`the core harness ended with ${status} (${why}) after ${frames.length} frames`));
      },
      quit(status, end) {
        throw end;  // the harness's own end, which its runtime catches: this process goes on
      },
    });
  });
}

// The window's scale: where the picture lies in an output, a frame drawn there (RGBA), and the
// palette's colours.
async function windowScale(harnessFile) {
  const harness = await require(path.resolve(harnessFile))();
  const at = harness._harness_colours() >> 2;
  const colours = Uint32Array.from(harness.HEAPU32.subarray(at, at + 256));
  return {
    colours,  // RGBA in memory order: little-endian words
    layout(width, height) {
      const p = harness._harness_layout(width, height) >> 2;
      const [x, y, w, h] = harness.HEAP32.subarray(p, p + 4);
      return {x, y, width: w, height: h};
    },
    draw(indices, width, height) {
      harness.HEAPU8.set(indices, harness._harness_frame());
      const p = harness._harness_scale(width, height);
      return Buffer.from(harness.HEAPU8.subarray(p, p + width * height * 4));
    },
  };
}

// Where the picture lies in an output of width x height device pixels, by the rule of
// picture_layout (platform/common/scale.h): 4:3, as large as fits, centred. For the tests that
// have no harness at hand (the installed page's); picture_test.js holds it to the harness.
function pictureLayout(width, height) {
  let w = width;
  let h = Math.floor((width * 3 + 2) / 4);
  if (h > height) {
    h = height;
    w = Math.floor((height * 4 + 1) / 3);
  }
  return {x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), width: w, height: h};
}

// Where the page puts the 640x400 text screen in a canvas of the given device pixels, the
// picture's place there given: where the picture goes, widened and heightened to 640x400 where
// the picture is smaller and the canvas has the room (README, the web page).
function textPlace(picture, width, height) {
  const w = Math.max(picture.width, Math.min(width, 640));
  const h = Math.max(picture.height, Math.min(height, 400));
  return {x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), width: w, height: h};
}

function decodePng(buffer) {
  const png = PNG.sync.read(buffer);
  return {width: png.width, height: png.height, data: png.data};
}

// The 256 glyphs of the console font the build embedded (PSF 1 or 2).
function fontGlyphs(fontFile) {
  const psf = fs.readFileSync(fontFile);
  const offset = psf[0] === 0x36 && psf[1] === 0x04 ? 4 : psf.readUInt32LE(8);
  return psf.subarray(offset, offset + 4096);
}

// The ink of an 80x25 text screen with these lines (code page 437) from the top left: 640x400,
// 1 for a glyph's pixel.
function textInk(fontFile, lines) {
  const font = fontGlyphs(fontFile);
  const ink = new Uint8Array(640 * 400);
  lines.forEach((line, row) => {
    Buffer.from(line, 'latin1').forEach((code, column) => {
      for (let j = 0; j < 16; ++j) {
        for (let k = 0; k < 8; ++k) {
          if (font[code * 16 + j] & (0x80 >> k)) ink[(row * 16 + j) * 640 + column * 8 + k] = 1;
        }
      }
    });
  });
  return ink;
}

function inside(box, x, y) {
  return box && x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
}

// In one of the boxes of a list.
function insideAny(boxes, x, y) {
  return boxes.some((box) => inside(box, x, y));
}

// A screenshot of the whole canvas against the plan's drawing of one frame at place: the device
// pixels that differ from it (black outside place, except in the boxes of `skip`, where the
// buttons are), and of those the ones off the window's rule: a pixel in a device row and column
// that no edge of a picture pixel crosses must have its picture pixel's colour, one in a row or
// column that an edge crosses a colour between those of the pixels it shares.
function pictureMismatch(shot, place, expected, indices, colours, skip) {
  // The picture pixels over each device column (or row) of place: one, or two where an edge
  // crosses it (edges lie at k * size / source).
  const axis = (size, source) => Array.from({length: size}, (_, c) => {
    const first = Math.floor(c * source / size);
    const crossed = (first + 1) * size < (c + 1) * source && first + 1 < source;
    return crossed ? [first, first + 1] : [first];
  });
  const columns = axis(place.width, 320);
  const rows = axis(place.height, 200);
  let off = 0;
  let offRule = 0;
  const d = shot.data;
  for (let y = 0; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      if (insideAny(skip, x, y)) continue;
      const at = (y * shot.width + x) * 4;
      if (!inside(place, x, y)) {
        if (d[at] || d[at + 1] || d[at + 2]) { ++off; ++offRule; }
        continue;
      }
      const e = ((y - place.y) * place.width + (x - place.x)) * 4;
      if (d[at] === expected[e] && d[at + 1] === expected[e + 1] && d[at + 2] === expected[e + 2]) continue;
      ++off;
      const sources = [];
      for (const sy of rows[y - place.y]) {
        for (const sx of columns[x - place.x]) sources.push(colours[indices[sy * 320 + sx]]);
      }
      for (let channel = 0; channel < 3; ++channel) {
        const values = sources.map((c) => (c >> (8 * channel)) & 0xFF);
        const v = d[at + channel];
        if (sources.length === 1 ? v !== values[0] : v < Math.min(...values) || v > Math.max(...values)) {
          ++offRule;
          break;
        }
      }
    }
  }
  return {off, offRule};
}

// The closing text's screenshot measured as a reader sees it, text pixel (x, y) covering the
// device area [place.x + x * w / 640, ...) and likewise down:
// - smeared: ink pixels with no device pixel of their own grey (#AAAAAA) centred in their area;
// - spread: for each length of a stroke in the font (a run of ink across or down, between paper
//   pixels), the widest and narrowest it is drawn, in device pixels not black along the device
//   row (column) through its middle, from a device pixel before it to one after; the largest
//   difference of any length;
// - stray: device pixels not black whose centre is over paper or outside place (but not in the
//   boxes of skip, where the buttons are).
function textMeasure(shot, place, ink, skip) {
  const d = shot.data;
  const across = place.width / 640;
  const down = place.height / 400;
  const lit = (x, y) => {
    const at = (y * shot.width + x) * 4;
    return d[at] !== 0 || d[at + 1] !== 0 || d[at + 2] !== 0;
  };
  const grey = (x, y) => {
    const at = (y * shot.width + x) * 4;
    return d[at] === 0xAA && d[at + 1] === 0xAA && d[at + 2] === 0xAA;
  };
  // The device pixels whose centres lie in [from, to): from the first to the one before last.
  const centred = (from, to) => [Math.ceil(from - 0.5), Math.ceil(to - 0.5)];
  let smeared = 0;
  let inkPixels = 0;
  for (let y = 0; y < 400; ++y) {
    const [top, bottom] = centred(place.y + y * down, place.y + (y + 1) * down);
    for (let x = 0; x < 640; ++x) {
      if (!ink[y * 640 + x]) continue;
      ++inkPixels;
      const [left, right] = centred(place.x + x * across, place.x + (x + 1) * across);
      let own = false;
      for (let dy = top; dy < bottom && !own; ++dy) {
        for (let dx = left; dx < right && !own; ++dx) own = grey(dx, dy);
      }
      if (!own) ++smeared;
    }
  }
  const widths = new Map();  // 'across n' or 'down n' -> [narrowest, widest]
  const note = (key, width) => {
    const seen = widths.get(key);
    widths.set(key, seen ? [Math.min(seen[0], width), Math.max(seen[1], width)] : [width, width]);
  };
  for (let y = 0; y < 400; ++y) {
    const row = Math.floor(place.y + (y + 0.5) * down);
    for (let x = 0; x < 640;) {
      if (!ink[y * 640 + x]) { ++x; continue; }
      let end = x;
      while (end < 640 && ink[y * 640 + end]) ++end;
      const [from, to] = centred(place.x + x * across - 1, place.x + end * across + 1);
      let width = 0;
      for (let dx = from; dx < to; ++dx) width += lit(dx, row);
      note(`across ${end - x}`, width);
      x = end;
    }
  }
  for (let x = 0; x < 640; ++x) {
    const column = Math.floor(place.x + (x + 0.5) * across);
    for (let y = 0; y < 400;) {
      if (!ink[y * 640 + x]) { ++y; continue; }
      let end = y;
      while (end < 400 && ink[end * 640 + x]) ++end;
      const [from, to] = centred(place.y + y * down - 1, place.y + end * down + 1);
      let width = 0;
      for (let dy = from; dy < to; ++dy) width += lit(column, dy);
      note(`down ${end - y}`, width);
      y = end;
    }
  }
  let spread = 0;
  let widest = '';
  for (const [key, [narrowest, most]] of widths) {
    if (most - narrowest > spread) {
      spread = most - narrowest;
      widest = `${key}: ${narrowest} to ${most} device pixels`;
    }
  }
  let stray = 0;
  for (let y = 0; y < shot.height; ++y) {
    const ty = Math.floor((y + 0.5 - place.y) / down);
    for (let x = 0; x < shot.width; ++x) {
      if (!lit(x, y) || insideAny(skip, x, y)) continue;
      const tx = Math.floor((x + 0.5 - place.x) / across);
      if (tx < 0 || tx >= 640 || ty < 0 || ty >= 400 || !ink[ty * 640 + tx]) ++stray;
    }
  }
  return {inkPixels, smeared, spread, widest, stray};
}

// A button's box in CSS pixels, and whether it is shown (Playwright's page or Puppeteer's): the
// full-screen button unless another id is given.
function buttonBox(page, id = 'fullscreen') {
  return page.evaluate((id) => {
    const button = document.getElementById(id);
    if (!button) return {shown: false};
    const r = button.getBoundingClientRect();
    const style = getComputedStyle(button);
    return {shown: style.visibility === 'visible' && style.display !== 'none' && Number(style.opacity) > 0 && r.width > 0,
            left: r.left, top: r.top, right: r.right, bottom: r.bottom};
  }, id);
}

// A shown button and place (device pixels, ratio of them a CSS pixel) meet.
function meets(box, place, ratio) {
  return box.shown && box.left < (place.x + place.width) / ratio && box.right > place.x / ratio &&
         box.top < (place.y + place.height) / ratio && box.bottom > place.y / ratio;
}

// The button's box in device pixels, a pixel wider all round for its anti-aliased edges; none
// when it is not shown.
function deviceBox(box, ratio) {
  if (!box.shown) return null;
  const x = Math.floor(box.left * ratio) - 1;
  const y = Math.floor(box.top * ratio) - 1;
  return {x, y, width: Math.ceil(box.right * ratio) + 1 - x, height: Math.ceil(box.bottom * ratio) + 1 - y};
}

// The canvas's own pixels in a box of it (the whole canvas unless given), as RGBA: what the page
// drew, read from a copy (the page's own canvas is not for reading). Playwright's page or frame,
// or Puppeteer's.
async function canvasPixels(page, box = null) {
  const rgba = await page.evaluate((box) => {
    const canvas = document.getElementById('screen');
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const reader = copy.getContext('2d', {willReadFrequently: true});
    reader.drawImage(canvas, 0, 0);
    const {x, y, width, height} = box || {x: 0, y: 0, width: copy.width, height: copy.height};
    const data = reader.getImageData(x, y, width, height).data;
    let bytes = '';
    for (let i = 0; i < data.length; i += 8192) bytes += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
    return {width, height, bytes: btoa(bytes)};
  }, box);
  return {width: rgba.width, height: rgba.height, data: Buffer.from(rgba.bytes, 'base64')};
}

// "Play again" pressed: the frame numbers the page then draws, from the first, until the tenth.
async function playAgain(page) {
  await page.evaluate(() => {
    window.drawn = [];
    new MutationObserver(() => window.drawn.push(document.getElementById('screen').dataset.frame))
        .observe(document.getElementById('screen'), {attributes: true, attributeFilter: ['data-frame']});
  });
  await page.click('#play');
  await page.waitForFunction(() => window.drawn.some((n) => n !== undefined && Number(n) >= 10));
  return (await page.evaluate(() => window.drawn)).filter((n) => n !== undefined).map(Number);
}

// The checks of a page's screenshots (taken by capture, a PNG) against the core's frames and the
// window's scale, for a page of width x height device pixels; each screenshot is kept in
// screenshotDir, if given, to look at.
function screenChecks({frames, scale, ink, screenshotDir}) {
  const shownFrame = (page) => page.evaluate(() => Number(document.getElementById('screen').dataset.frame));
  const keep = (name, png) => {
    if (!screenshotDir) return;
    fs.mkdirSync(screenshotDir, {recursive: true});
    fs.writeFileSync(path.join(screenshotDir, name + '.png'), png);
  };
  const shoot = async (page, width, height, capture) => {
    const png = Buffer.from(await capture());
    const shot = decodePng(png);
    if (shot.width !== width || shot.height !== height) {
      throw new Error(`a screenshot of ${shot.width}x${shot.height}, not the device's ${width}x${height} pixels`);
    }
    const ratio = await page.evaluate(() => devicePixelRatio);
    const skip = [];
    for (const id of ['fullscreen', 'play']) {
      const box = deviceBox(await buttonBox(page, id), ratio);
      if (box) skip.push(box);
    }
    return {png, shot, skip};
  };
  return {
    // The animation against the plan's drawing of each frame that can be on screen while the
    // screenshot is taken: the best of them.
    async picture(page, width, height, name, capture = () => page.screenshot()) {
      const first = await shownFrame(page);
      const {png, shot, skip} = await shoot(page, width, height, capture);
      const last = await shownFrame(page);
      const place = scale.layout(width, height);
      let best = null;
      for (let n = Math.max(1, first - 2); n <= last; ++n) {
        const indices = frames[(n - 1) % 255];
        const expected = scale.draw(indices, place.width, place.height);
        const result = {frame: n, ...pictureMismatch(shot, place, expected, indices, scale.colours, skip)};
        if (!best || result.off < best.off) best = result;
        if (best.off === 0) break;
      }
      keep(name, png);
      return {...best, place};
    },
    // The closing text, measured.
    async text(page, width, height, name, capture = () => page.screenshot()) {
      const {png, shot, skip} = await shoot(page, width, height, capture);
      const place = textPlace(scale.layout(width, height), width, height);
      keep(name, png);
      return {...textMeasure(shot, place, ink, skip), place};
    },
  };
}

module.exports = {closingText, closingLines, coreFrames, windowScale, pictureLayout, textPlace, decodePng, textInk,
                  pictureMismatch, textMeasure, buttonBox, meets, deviceBox, canvasPixels, playAgain, screenChecks};
