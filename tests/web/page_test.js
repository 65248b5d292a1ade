// page_test.js -- the page in Debian's Chromium, headless, as a person meets it: the picture is
// one of the golden frames at 4:3, keys and a click end it with the closing text and status 0,
// Ctrl+C and Ctrl+Break end it with "^C" and status 255, keys pressed before its script has run
// count like any other, and the console stays free of errors; served under a strict
// Content-Security-Policy and inside another site's frame it works the same, the browser's own
// keys stay the browser's, the closing text is text, and a visitor who asks for less motion gets
// the first frame held. (picture_test.js holds the picture to the device's pixels.)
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
const {serve, host, launch, strictPolicy} = require('./page_server');
const {closingText, closingLines, pictureLayout, textPlace, buttonBox, canvasPixels} = require('./screens');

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
  watch(page);
  await page.goto(url);
  await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) >= 1, null, {timeout: 10000});
  return page;
}

function watch(page) {
  page.problems = [];
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') page.problems.push(m.text()); });
  page.on('pageerror', (e) => page.problems.push(String(e)));
}

// Where the screen lies on the canvas, in device pixels, and the canvas's mode (of a page, or of a
// frame holding the page).
async function screenPlace(page) {  // a Page or a Frame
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
  const all = (await canvasPixels(page, place)).data;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = (Math.floor((y + 0.5) * place.height / height) * place.width + Math.floor((x + 0.5) * place.width / width)) * 4;
      all.copy(rgb, (y * width + x) * 3, at, at + 3);
    }
  }
  return {mode, width, height, rgb};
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

async function exitStatus(page) {  // a Page or a Frame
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
// Also where the display's refreshes come later than a frame is due (a slow or 30 Hz display): the
// frame composed in the refresh that ends the loop still goes onto the page before the text.
const refreshes = [
  {name: '', late: 0},
  {name: ', refreshes 25 ms late', late: 25},
];
for (const early of earlyKeys) for (const refresh of refreshes) {
  test(`${early.name} before the page's script has run ends it after one frame, status ${early.status}${refresh.name}`, async () => {
    const page = await browser.newPage({viewport: {width: 1000, height: 700}});
    if (refresh.late) {
      await page.addInitScript((late) => {
        const onRefresh = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (callback) => setTimeout(() => onRefresh(callback), late);
      }, refresh.late);
    }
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

test('served with a strict Content-Security-Policy: a golden frame, a key gives the closing text, nothing refused', async () => {
  const strict = await serve(pageDir, {'Content-Security-Policy': strictPolicy});
  try {
    const page = await browser.newPage({viewport: {width: 1000, height: 700}});
    watch(page);
    await page.addInitScript(() => {
      window.refused = [];
      addEventListener('securitypolicyviolation', (e) => window.refused.push(`${e.violatedDirective} ${e.blockedURI}`));
    });
    await page.goto(strict.url);
    await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) >= 1, null, {timeout: 10000});
    assert.notStrictEqual(matchingFrame((await screenPixels(page)).rgb), -1, 'one of the golden frames');
    await page.keyboard.press('Enter');
    assert.strictEqual(await exitStatus(page), 0);
    assert((await screenPixels(page)).rgb.equals(textScreen(closingLines)), 'the closing text');
    await page.click('#play');  // and again: the page's style set afresh from its script
    await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) > 5);
    assert.deepStrictEqual(await page.evaluate(() => window.refused), []);
    assert.deepStrictEqual(page.problems, []);
    await page.close();
  } finally {
    strict.server.close();
  }
});

test('inside a frame of another site: the host page keeps its keys, no full-screen button; Tab or a click into the frame reach the intro', async () => {
  const other = await host(site.url);
  try {
    const page = await browser.newPage({viewport: {width: 1000, height: 700}});
    watch(page);
    await page.goto(other.url);
    const frame = page.frames().find((f) => f.url() === site.url);
    await frame.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) >= 1);
    await page.keyboard.press('PageDown');
    await page.keyboard.press('Space');
    const scrolled = await page.evaluate(async () => {  // once it has come to rest
      for (let last = -1; scrollY !== last;) {
        last = scrollY;
        await new Promise((resolve) => setTimeout(resolve, 150));
      }
      return scrollY;
    });
    assert(scrolled > 0, 'the host page has scrolled');
    // Back in view (out of it, the browser holds the frame's animation), it goes on.
    await page.evaluate(() => scrollTo(0, 0));
    const frameNow = await frame.evaluate(() => Number(document.getElementById('screen').dataset.frame));
    await frame.waitForFunction((f) => Number(document.getElementById('screen').dataset.frame) > f + 10, frameNow);
    assert.strictEqual(await frame.evaluate(() => document.getElementById('screen').dataset.exitStatus), undefined,
                       'the intro goes on');
    assert.strictEqual((await buttonBox(frame)).shown, false, 'no full-screen button where the frame may not go full screen');
    // The keyboard's way in: Tab moves the focus into the frame, to the picture, and a key ends it.
    await page.keyboard.press('Tab');
    assert.strictEqual(await frame.evaluate(() => document.activeElement.id), 'screen');
    await page.keyboard.press('x');
    assert.strictEqual(await exitStatus(frame), 0);
    assert((await screenPixels(frame)).rgb.equals(textScreen(closingLines)), 'the closing text');
    // Played again, a click ends it.
    await frame.click('#play');
    await frame.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) >= 1 &&
                                      document.getElementById('screen').dataset.exitStatus === undefined);
    await frame.click('#screen');
    assert.strictEqual(await exitStatus(frame), 0);
    assert.deepStrictEqual(page.problems, []);
    await page.close();
  } finally {
    other.server.close();
  }
});

// Synthetic key presses, as the browser's own keys arrive: whether the page prevented what the
// browser does with them, and whether the intro took them.
test('during the animation the browser keeps its own keys: reload, zoom, address bar, tabs, Tab; other keys are the intro\'s', async () => {
  const page = await openPage();
  const cases = [
    {code: 'F5', key: 'F5'}, {code: 'KeyR', key: 'r', ctrlKey: true}, {code: 'Equal', key: '=', ctrlKey: true},
    {code: 'Minus', key: '-', ctrlKey: true}, {code: 'Digit0', key: '0', ctrlKey: true}, {code: 'KeyL', key: 'l', ctrlKey: true},
    {code: 'KeyT', key: 't', ctrlKey: true}, {code: 'Tab', key: 'Tab'}, {code: 'ArrowLeft', key: 'ArrowLeft', altKey: true},
  ];
  for (const keys of cases) {
    const prevented = await page.evaluate((keys) => !window.dispatchEvent(new KeyboardEvent('keydown', {...keys, cancelable: true, bubbles: true})), keys);
    assert.strictEqual(prevented, false, `${JSON.stringify(keys)} is left to the browser`);
  }
  const frame = Number(await page.evaluate(() => document.getElementById('screen').dataset.frame));
  await page.waitForFunction((f) => Number(document.getElementById('screen').dataset.frame) > f + 5, frame);
  assert.strictEqual(await page.evaluate(() => document.getElementById('screen').dataset.exitStatus), undefined, 'the intro goes on');
  const taken = await page.evaluate(() => !window.dispatchEvent(new KeyboardEvent('keydown', {code: 'KeyX', key: 'x', cancelable: true, bubbles: true})));
  assert.strictEqual(taken, true, 'x is the intro\'s');
  assert.strictEqual(await exitStatus(page), 0);
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

test('after the end the closing text is text: in the accessibility tree, announced once, selected and copied whole; the canvas says what it shows', async () => {
  const context = await browser.newContext({viewport: {width: 1000, height: 700}, permissions: ['clipboard-read', 'clipboard-write']});
  const page = await context.newPage();
  watch(page);
  await page.addInitScript(() => {
    window.textWritten = 0;  // how often the live region's text changes
    addEventListener('DOMContentLoaded', () => {
      new MutationObserver(() => ++window.textWritten).observe(document.getElementById('text'), {childList: true, characterData: true, subtree: true});
    });
  });
  await page.goto(site.url);
  await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) >= 1);
  const session = await context.newCDPSession(page);
  const tree = async () => (await session.send('Accessibility.getFullAXTree')).nodes.filter((n) => !n.ignored);
  const canvasName = async () => (await tree()).find((n) => n.role.value === 'image').name.value;
  assert.match(await canvasName(), /press any key/);
  await page.keyboard.press('Enter');
  assert.strictEqual(await exitStatus(page), 0);
  await page.setViewportSize({width: 800, height: 800});  // laid out again, not written again
  await page.waitForTimeout(100);
  const nodes = await tree();
  const spoken = nodes.filter((n) => n.role.value === 'StaticText').map((n) => n.name.value).join('\n');
  for (const line of [closingText[0], closingText[16]]) assert(spoken.includes(line), `"${line}" in the accessibility tree's text: ${spoken}`);
  assert(nodes.some((n) => (n.properties || []).some((p) => p.name === 'live' && p.value.value === 'polite')), 'a live region');
  assert.strictEqual(await page.evaluate(() => window.textWritten), 1, 'the text is written (and announced) once');
  assert.match(await canvasName(), /ended: its closing text/);
  await page.mouse.click(500, 300);  // on the text: nothing but the text to take the keys
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Control+c');
  const copied = (await page.evaluate(() => navigator.clipboard.readText())).replace(/\r/g, '').replace(/^\n+|\n+$/g, '');
  assert.strictEqual(copied, closingText.join('\n'));
  assert.deepStrictEqual(page.problems, []);
  await context.close();
});

test('with less motion asked for: the first frame held still, with a Play button that starts the animation', async () => {
  const page = await openPage(site.url, {viewport: {width: 1000, height: 700}, reducedMotion: 'reduce'});
  assert.strictEqual(matchingFrame((await screenPixels(page)).rgb), 0, 'the first golden frame');
  await page.waitForTimeout(2000);
  assert.strictEqual(await page.evaluate(() => document.getElementById('screen').dataset.frame), '1', 'held for two seconds');
  assert.strictEqual(matchingFrame((await screenPixels(page)).rgb), 0, 'still the first golden frame');
  assert.strictEqual((await buttonBox(page, 'play')).shown, true, 'Play is shown');
  await keepScreenshot(page, 'reduced-motion');
  await page.click('#play');
  await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) > 20);
  assert.notStrictEqual(matchingFrame((await screenPixels(page)).rgb), -1);
  assert.strictEqual((await buttonBox(page, 'play')).shown, false);
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'screen', 'the keys go to the intro');
  await page.keyboard.press('Enter');
  assert.strictEqual(await exitStatus(page), 0);
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

test('a touch beside the picture shows the full-screen button and is no key press; a tap on the picture is', async () => {
  const context = await browser.newContext({viewport: {width: 1000, height: 770}, hasTouch: true});
  const page = await context.newPage();
  watch(page);
  await page.goto(site.url);
  await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) >= 1);
  await page.waitForFunction(() => document.getElementById('fullscreen').classList.contains('away'));  // the first seconds over
  assert.strictEqual((await buttonBox(page)).shown, false);
  await page.touchscreen.tap(500, 5);  // in the bar above the picture, too low for the button
  assert.strictEqual((await buttonBox(page)).shown, true, 'shown by the touch');
  assert.strictEqual(await page.evaluate(() => document.getElementById('screen').dataset.exitStatus), undefined);
  await page.touchscreen.tap(500, 385);
  assert.strictEqual(await exitStatus(page), 0);
  assert.deepStrictEqual(page.problems, []);
  await context.close();
});
