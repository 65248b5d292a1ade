// page_test.js -- the page in Debian's Chromium, headless, as a person meets it: the picture is
// one of the golden frames at 4:3, keys and a click end it with the closing text and status 0,
// Ctrl+C and Ctrl+Break end it with "^C" and status 255, keys pressed before its script has run
// count like any other, and the console stays free of errors. (picture_test.js holds the
// picture to the device's pixels.)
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
const {closingLines, pictureLayout, textPlace} = require('./screens');

const [pageDir, goldenGif, fontFile, screenshotDir] = process.argv.slice(2).map((p) => path.resolve(p));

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

// Where the screen lies on the canvas, in device pixels, and the canvas's mode.
async function screenPlace(page) {
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('screen');
    return {mode: c.dataset.mode, width: c.width, height: c.height};
  });
  const picture = pictureLayout(canvas.width, canvas.height);
  const place = canvas.mode === 'text' ? textPlace(picture, canvas.width, canvas.height) : picture;
  return {...canvas, place};
}

// The screen as its own pixels (320x200 or 640x400 RGB): the colour at the centre of each
// pixel's block on the canvas, which at two device pixels a picture pixel or more is a whole one.
async function screenPixels(page) {
  const {mode, place} = await screenPlace(page);
  const [width, height] = mode === 'text' ? [640, 400] : [320, 200];
  const across = place.width / width;
  const down = place.height / height;
  assert(mode === 'text' ? across >= 1 && down >= 1 : across >= 2 && down >= 2, `${across}x${down} device pixels a pixel`);
  const rgb = await page.evaluate(({place, width, height}) => {
    const canvas = document.getElementById('screen');
    const copy = document.createElement('canvas');  // read from a copy: the page's own canvas is not for reading
    copy.width = canvas.width;
    copy.height = canvas.height;
    const reader = copy.getContext('2d', {willReadFrequently: true});
    reader.drawImage(canvas, 0, 0);
    const all = reader.getImageData(place.x, place.y, place.width, place.height).data;
    let bytes = '';
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const at = (Math.floor((y + 0.5) * place.height / height) * place.width + Math.floor((x + 0.5) * place.width / width)) * 4;
        bytes += String.fromCharCode(all[at], all[at + 1], all[at + 2]);
      }
    }
    return btoa(bytes);
  }, {place, width, height});
  return {mode, width, height, rgb: Buffer.from(rgb, 'base64')};
}

// The picture's box in the window, in CSS pixels, is want, to the device's pixels.
async function expectBox(page, want) {
  const {place} = await screenPlace(page);
  const ratio = await page.evaluate(() => devicePixelRatio);
  const box = {left: place.x / ratio, top: place.y / ratio, width: place.width / ratio, height: place.height / ratio};
  for (const side of Object.keys(want)) {
    assert(Math.abs(box[side] - want[side]) <= 1 / ratio, `picture box ${JSON.stringify(box)}, not ${JSON.stringify(want)}`);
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

test('a tall window on a high-density screen: 4:3 across its width, the canvas in device pixels, after a resize too', async () => {
  const page = await openPage(site.url, {viewport: {width: 600, height: 900}, deviceScaleFactor: 2});
  const canvasSize = () => page.evaluate(() => [document.getElementById('screen').width, document.getElementById('screen').height]);
  assert.deepStrictEqual(await canvasSize(), [1200, 1800]);
  await expectBox(page, {left: 0, top: 225, width: 600, height: 450});
  assert.notStrictEqual(matchingFrame((await screenPixels(page)).rgb), -1);
  await page.setViewportSize({width: 1000, height: 700});
  await page.waitForTimeout(100);
  assert.deepStrictEqual(await canvasSize(), [2000, 1400]);
  await expectBox(page, {left: (1000 - 2800 / 3) / 2, top: 0, width: 2800 / 3, height: 700});
  assert.notStrictEqual(matchingFrame((await screenPixels(page)).rgb), -1);
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

test('the full-screen button and Shift, Ctrl or Alt alone are no key press', async () => {
  const page = await openPage();
  await page.mouse.move(500, 300);  // where no bar has room for it, the button shows when the pointer moves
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
  // What a phone's on-screen keyboard sends for most keys: no code, and no name.
  {name: 'a key the browser cannot name', act: async (page) => {
    const session = await page.context().newCDPSession(page);
    await session.send('Input.dispatchKeyEvent', {type: 'rawKeyDown', key: 'Unidentified', code: '', windowsVirtualKeyCode: 229});
  }},
];
for (const ending of endings) {
  test(`${ending.name} ends it with the closing text and status 0`, async () => {
    const page = await openPage();
    await ending.act(page);
    assert.strictEqual(await exitStatus(page), 0);
    const screen = await screenPixels(page);
    assert.strictEqual(screen.mode, 'text');
    assert(screen.rgb.equals(textScreen(closingLines)), 'the closing text, grey on black, from the top-left');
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
