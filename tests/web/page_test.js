// page_test.js -- the page in Debian's Chromium, headless, as a person meets it: the picture is
// one of the golden frames at 4:3, keys and a click end it with the closing text and status 0,
// Ctrl+C and Ctrl+Break end it with "^C" and status 255, keys pressed before its script has run
// count like any other, and the console stays free of errors.
// Usage: node page_test.js PAGE_DIR GOLDEN_GIF CONSOLE_FONT_PSF [SCREENSHOT_DIR]
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const {test, before, after} = require('node:test');

if (!fs.existsSync(path.join(__dirname, 'node_modules', 'playwright-core'))) {
  console.error(`no test tools in ${__dirname}/node_modules: run npm ci there (scripts/test does)`);
  process.exit(1);
}
const {GifReader} = require('omggif');
const {serve, launch} = require('./page_server');

const [pageDir, goldenGif, fontFile, screenshotDir] = process.argv.slice(2).map((p) => path.resolve(p));

// The closing text in code page 437: the golden UTF-8 text with its one character above 127.
const closingLines = fs.readFileSync(path.join(__dirname, '..', 'golden', 'closing-text.txt'), 'utf8')
    .split('\n').slice(0, 17).map((line) => line.replace('\u25a0', '\xFE'));
const grey = [0xAA, 0xAA, 0xAA];  // text mode colour 7

// The 255 golden frames as 320x200 RGB.
function goldenFrames() {
  const gif = new GifReader(fs.readFileSync(goldenGif));
  const frames = [];
  for (let i = 0; i < gif.numFrames(); ++i) {
    const rgba = new Uint8Array(320 * 200 * 4);
    gif.decodeAndBlitFrameRGBA(i, rgba);
    frames.push(Buffer.from(rgba.filter((_, at) => at % 4 !== 3)));
  }
  return frames;
}

// The 256 glyphs of the console font the build embedded (PSF 1 or 2).
function fontGlyphs() {
  const psf = fs.readFileSync(fontFile);
  const offset = psf[0] === 0x36 && psf[1] === 0x04 ? 4 : psf.readUInt32LE(8);
  return psf.subarray(offset, offset + 4096);
}

// What an 80x25 text screen in grey on black shows with these lines from the top-left: 640x400 RGB.
function textScreen(lines) {
  const font = fontGlyphs();
  const rgb = Buffer.alloc(640 * 400 * 3);
  lines.forEach((line, row) => {
    Buffer.from(line, 'latin1').forEach((code, column) => {
      for (let j = 0; j < 16; ++j) {
        for (let k = 0; k < 8; ++k) {
          if (font[code * 16 + j] & (0x80 >> k)) {
            rgb.set(grey, ((row * 16 + j) * 640 + column * 8 + k) * 3);
          }
        }
      }
    });
  });
  return rgb;
}

let frames;
let site;
let browser;

before(async () => {
  frames = goldenFrames();
  assert.strictEqual(frames.length, 255);
  site = await serve(pageDir);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (site) site.server.close();
});

// A fresh page at the intro's address, recording every console error and uncaught exception.
async function openPage(url = site.url, view = {viewport: {width: 1000, height: 700}}) {
  const page = await browser.newPage(view);
  page.problems = [];
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') page.problems.push(m.text()); });
  page.on('pageerror', (e) => page.problems.push(String(e)));
  await page.goto(url);
  await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) >= 1);
  return page;
}

// The canvas as its picture's own pixels: the colour at the centre of each pixel's block in the
// canvas's backing store, which holds whole multiples of the picture's size.
async function screenPixels(page) {
  const read = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const [width, height] = canvas.dataset.mode === 'text' ? [640, 400] : [320, 200];
    const across = canvas.width / width;
    const down = canvas.height / height;
    const copy = document.createElement('canvas');  // read from a copy: the page's own canvas is not for reading
    copy.width = canvas.width;
    copy.height = canvas.height;
    const reader = copy.getContext('2d', {willReadFrequently: true});
    reader.drawImage(canvas, 0, 0);
    const all = reader.getImageData(0, 0, canvas.width, canvas.height).data;
    let rgb = '';
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const at = (Math.floor((y + 0.5) * down) * canvas.width + Math.floor((x + 0.5) * across)) * 4;
        rgb += String.fromCharCode(all[at], all[at + 1], all[at + 2]);
      }
    }
    return {mode: canvas.dataset.mode, width, height, across, down, rgb: btoa(rgb)};
  });
  assert(Number.isInteger(read.across) && Number.isInteger(read.down),
         `backing store ${read.across}x${read.down} times the picture`);
  return {...read, rgb: Buffer.from(read.rgb, 'base64')};
}

// The canvas's box in the window is want, to layout's rounding.
async function expectBox(page, want) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return {left: r.left, top: r.top, width: r.width, height: r.height};
  });
  for (const side of Object.keys(want)) {
    assert(Math.abs(box[side] - want[side]) < 0.1, `canvas box ${JSON.stringify(box)}, not ${JSON.stringify(want)}`);
  }
}

function matchingFrame(rgb) {
  return frames.findIndex((frame) => frame.equals(rgb));
}

// Keeps what a person would see, to look at (no judgement is made on it).
async function keepScreenshot(page, name) {
  if (!screenshotDir) return;
  fs.mkdirSync(screenshotDir, {recursive: true});
  await page.screenshot({path: path.join(screenshotDir, name + '.png')});
}

async function exitStatus(page) {
  await page.waitForFunction(() => document.getElementById('screen').dataset.exitStatus !== undefined);
  return Number(await page.evaluate(() => document.getElementById('screen').dataset.exitStatus));
}

test('the page shows golden frames, 4:3 and centred, at 70 frames a second', async () => {
  const page = await openPage();
  for (let look = 0; look < 3; ++look) {
    const screen = await screenPixels(page);
    assert.strictEqual(screen.mode, 'graphics');
    assert.notStrictEqual(matchingFrame(screen.rgb), -1, 'the canvas equals one of the 255 golden frames');
    await page.waitForTimeout(150);
  }
  await expectBox(page, {left: (1000 - 2800 / 3) / 2, top: 0, width: 2800 / 3, height: 700});
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'screen', 'the canvas has the keyboard focus');
  await keepScreenshot(page, 'animation');

  // Pace over two seconds of the page's own clock: generous bounds around 70.086, for shared
  // machines. Headless Chromium refreshes 60 times a second (fewer when busy), so there must
  // also be more frames than refreshes: not one frame a refresh (a stall costs both alike).
  const {rate, refreshRate} = await page.evaluate(async () => {
    const screen = document.getElementById('screen');
    let refreshes = 0;
    let counting = true;
    const count = () => { if (counting) { ++refreshes; requestAnimationFrame(count); } };
    requestAnimationFrame(count);
    const start = [performance.now(), Number(screen.dataset.frame)];
    await new Promise((resolve) => setTimeout(resolve, 2000));
    counting = false;
    const seconds = (performance.now() - start[0]) / 1000;
    return {rate: (Number(screen.dataset.frame) - start[1]) / seconds, refreshRate: refreshes / seconds};
  });
  assert(rate > 50 && rate < 90, `${rate.toFixed(1)} frames a second`);
  assert(refreshRate > 64 || rate > refreshRate * 1.08,
         `${rate.toFixed(1)} frames a second at ${refreshRate.toFixed(1)} refreshes a second`);
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

test('a tall window on a high-density screen: 4:3 across its width, sharp blocks, after a resize too', async () => {
  const page = await openPage(site.url, {viewport: {width: 600, height: 900}, deviceScaleFactor: 2});
  await expectBox(page, {left: 0, top: 225, width: 600, height: 450});
  let screen = await screenPixels(page);
  assert.deepStrictEqual([screen.across, screen.down], [4, 5], 'whole multiples just above 1200x900');
  assert.notStrictEqual(matchingFrame(screen.rgb), -1);
  await page.setViewportSize({width: 1000, height: 700});
  await page.waitForTimeout(100);
  await expectBox(page, {left: (1000 - 2800 / 3) / 2, top: 0, width: 2800 / 3, height: 700});
  screen = await screenPixels(page);
  assert.deepStrictEqual([screen.across, screen.down], [6, 7]);
  assert.notStrictEqual(matchingFrame(screen.rgb), -1);
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

test('the full-screen button and Shift, Ctrl or Alt alone are no key press', async () => {
  const page = await openPage();
  await page.click('#fullscreen');
  for (const key of ['Shift', 'Control', 'Alt']) await page.keyboard.press(key);
  const frame = Number(await page.evaluate(() => document.getElementById('screen').dataset.frame));
  await page.waitForFunction((f) => Number(document.getElementById('screen').dataset.frame) > f + 10, frame);
  const state = await page.evaluate(() => ({...document.getElementById('screen').dataset, focused: document.activeElement.id}));
  assert.strictEqual(state.exitStatus, undefined, 'the intro goes on');
  assert.strictEqual(state.mode, 'graphics');
  assert.strictEqual(state.focused, 'screen', 'the keys go back to the intro');
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

const endings = [
  {name: 'Enter', act: (page) => page.keyboard.press('Enter')},
  {name: 'an arrow key (two key codes)', act: (page) => page.keyboard.press('ArrowUp')},
  {name: 'a click on the canvas', act: (page) => page.click('#screen')},
];
for (const ending of endings) {
  test(`${ending.name} ends it with the closing text and status 0`, async () => {
    const page = await openPage();
    await ending.act(page);
    assert.strictEqual(await exitStatus(page), 0);
    const screen = await screenPixels(page);
    assert.strictEqual(screen.mode, 'text');
    assert(screen.rgb.equals(textScreen(closingLines)), 'the 17 lines, grey on black, from the top-left');
    await keepScreenshot(page, 'closing-text');
    assert.deepStrictEqual(page.problems, []);
    await page.close();
  });
}

// Keys pressed while the page's script is still on its way (held back here until the key is down)
// wait for the intro like any other: already waiting when it starts, they end it after its first
// frame.
const earlyKeys = [
  {name: 'Enter', act: (page) => page.keyboard.press('Enter'), status: 0, mode: 'text'},
  {name: 'Ctrl+C', act: (page) => page.keyboard.press('Control+c'), status: 255, mode: 'graphics'},
  {name: 'a click on the canvas', act: (page) => page.click('#screen'), status: 0, mode: 'text'},
];
for (const early of earlyKeys) {
  test(`${early.name} before the page's script has run ends it after one frame, status ${early.status}`, async () => {
    const page = await browser.newPage({viewport: {width: 1000, height: 700}});
    page.problems = [];
    page.on('pageerror', (e) => page.problems.push(String(e)));
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await page.route('**/intro.js', async (route) => { await held; await route.continue(); });
    await page.goto(site.url, {waitUntil: 'commit'});
    await page.waitForSelector('#screen', {state: 'attached'});
    assert.strictEqual(await page.evaluate(() => typeof introPage), 'undefined', 'the script has not run yet');
    await early.act(page);
    release();
    assert.strictEqual(await exitStatus(page), early.status);
    const screen = await screenPixels(page);
    assert.strictEqual(screen.mode, early.mode);
    if (early.mode === 'text') assert(screen.rgb.equals(textScreen(closingLines)), 'the closing text');
    assert.strictEqual(await page.evaluate(() => document.getElementById('screen').dataset.frame), '1');
    assert.deepStrictEqual(page.problems, []);
    await page.close();
  });
}

for (const keys of ['Control+c', 'Control+Pause']) {
  test(`${keys} ends it with "^C" and status 255, no closing text`, async () => {
    const page = await openPage();
    await page.keyboard.press(keys);
    assert.strictEqual(await exitStatus(page), 255);
    const screen = await screenPixels(page);
    assert.strictEqual(screen.mode, 'graphics', 'the text mode never comes back');
    // "^C" in the top-left character cells; everything else is the last frame shown.
    const caret = textScreen(['^C']);
    const last = frames.find((frame) => {
      for (let y = 0; y < 200; ++y) {
        for (let x = 0; x < 320; ++x) {
          const at = (y * 320 + x) * 3;
          const want = x < 16 && y < 16 ? caret.subarray((y * 640 + x) * 3, (y * 640 + x) * 3 + 3) : frame.subarray(at, at + 3);
          if (!screen.rgb.subarray(at, at + 3).equals(want)) return false;
        }
      }
      return true;
    });
    assert(last, '"^C" over one of the golden frames');
    await keepScreenshot(page, 'break');
    assert.deepStrictEqual(page.problems, []);
    await page.close();
  });
}

test('the page works opened as a plain file, and animates', async () => {
  const page = await openPage('file://' + path.join(pageDir, 'index.html'));
  const first = matchingFrame((await screenPixels(page)).rgb);
  assert.notStrictEqual(first, -1);
  await page.waitForTimeout(200);
  const later = matchingFrame((await screenPixels(page)).rgb);
  assert.notStrictEqual(later, -1);
  assert.notStrictEqual(later, first, 'a fifth of a second later the page shows another frame');
  await page.keyboard.press('Escape');
  assert.strictEqual(await exitStatus(page), 0);
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});
