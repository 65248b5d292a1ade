// picture_test.js -- the page's picture as the device shows it, in Debian's Chromium: at window
// sizes and device scales from a phone's to a 4K screen's, a screenshot in device pixels equals
// the window's scale of the frame on screen, the closing text is crisp, and the full-screen
// button never covers either; the picture stays right through a resize and a change of scale;
// without WebAssembly or JavaScript the page says so in one line.
// Usage: node picture_test.js PAGE_DIR FRAMES_HARNESS SCALE_HARNESS CONSOLE_FONT_PSF [SCREENSHOT_DIR]
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const {test, before, after} = require('node:test');

if (!fs.existsSync(path.join(__dirname, 'node_modules', 'pngjs'))) {
  console.error(`no test tools in ${__dirname}/node_modules: run npm ci there (scripts/test does)`);
  process.exit(1);
}
const {serve, launch} = require('./page_server');
const screens = require('./screens');

const [pageDir, framesHarness, scaleHarness, fontFile, screenshotDir] =
    process.argv.slice(2).map((p) => path.resolve(p));

const {closingLines} = screens;

const {buttonBox, meets} = screens;
let scale;
let check;
let site;
let browser;

before(async () => {
  scale = await screens.windowScale(scaleHarness);
  check = screens.screenChecks({
    frames: await screens.coreFrames(framesHarness),
    scale,
    ink: screens.textInk(fontFile, closingLines),
    screenshotDir,
  });
  site = await serve(pageDir);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (site) site.server.close();
});

async function openPage(width, height, deviceScaleFactor) {
  const page = await browser.newPage({viewport: {width, height}, deviceScaleFactor});
  page.problems = [];
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') page.problems.push(m.text()); });
  page.on('pageerror', (e) => page.problems.push(String(e)));
  await page.goto(site.url);
  await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) >= 1);
  return page;
}

const sizes = [
  {width: 800, height: 600, ratio: 1},
  {width: 1366, height: 768, ratio: 1},
  {width: 1024, height: 768, ratio: 1.5},
  {width: 1920, height: 1080, ratio: 2},
  {width: 390, height: 844, ratio: 3},
];
for (const {width, height, ratio} of sizes) {
  const label = `${width}x${height} at scale ${ratio}`;
  test(`${label}: the picture by the window's rule, crisp closing text, nothing over them`, async () => {
    const page = await openPage(width, height, ratio);
    const device = [Math.round(width * ratio), Math.round(height * ratio)];
    // Where no bar has room for it, the button shows over the picture for the first two seconds
    // (page_test.js); measured here is the page after them.
    for (let tries = 0; tries < 40 && meets(await buttonBox(page), screens.pictureLayout(...device), ratio); ++tries) {
      await page.waitForTimeout(100);
    }
    const picture = await check.picture(page, ...device, `${width}x${height}x${ratio}-picture`);
    const button = await buttonBox(page);
    const text = await (async () => {
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.getElementById('screen').dataset.exitStatus === '0');
      await page.waitForTimeout(50);
      return check.text(page, ...device, `${width}x${height}x${ratio}-text`);
    })();
    const textButton = await buttonBox(page);
    const again = await buttonBox(page, 'play');
    console.log(`${label}: frame ${picture.frame}, ${picture.off} device pixels off the plan's drawing, ` +
                `${picture.offRule} off the rule; text: ${text.smeared} of ${text.inkPixels} ink pixels ` +
                `smeared, strokes ${text.spread} apart at most (${text.widest || 'all even'}), ${text.stray} stray`);
    assert.strictEqual(picture.off, 0, `${picture.off} device pixels differ from the window's scale of frame ` +
                       `${picture.frame} at ${JSON.stringify(picture.place)} (${picture.offRule} off its rule)`);
    assert(!meets(button, picture.place, ratio), `the button ${JSON.stringify(button)} is over the picture`);
    assert.strictEqual(text.smeared, 0, `${text.smeared} of ${text.inkPixels} ink pixels have no device pixel of their own grey`);
    assert(text.spread <= 1, `strokes of one width drawn ${text.spread} device pixels apart (${text.widest})`);
    assert.strictEqual(text.stray, 0, `${text.stray} device pixels lit beside the glyphs`);
    assert(!meets(textButton, text.place, ratio), `the button ${JSON.stringify(textButton)} is over the text`);
    assert(again.shown && again.top >= (text.place.y + text.place.height * 17 / 25) / ratio,
           `"Play again" ${JSON.stringify(again)} is not below the 17 lines`);
    // The tests without the harness (page_test.js) place the screen by the same rule.
    assert.deepStrictEqual(screens.pictureLayout(...device), picture.place);
    assert.deepStrictEqual(page.problems, []);
    await page.close();
  });
}

test('the picture stays by the rule through a resize and a move to a screen of another scale, the closing text after the end', async () => {
  const page = await openPage(1000, 700, 1);
  let picture = await check.picture(page, 1000, 700, 'resize-before');
  assert.strictEqual(picture.off, 0, `1000x700: ${picture.off} device pixels off`);
  await page.setViewportSize({width: 700, height: 900});
  await page.waitForTimeout(100);
  picture = await check.picture(page, 700, 900, 'resize-after');
  assert.strictEqual(picture.off, 0, `700x900 after a resize: ${picture.off} device pixels off`);
  // What a window dragged to a screen of twice the density sees: the same CSS size, twice the
  // device pixels (the page is told of nothing here but the new devicePixelRatio). The device's
  // pixels are then captured past Playwright, which still counts the old scale.
  const session = await page.context().newCDPSession(page);
  await session.send('Emulation.setDeviceMetricsOverride', {width: 700, height: 900, deviceScaleFactor: 2, mobile: false});
  await page.waitForFunction(() => devicePixelRatio === 2);
  await page.waitForTimeout(100);
  const capture = async () => Buffer.from((await session.send('Page.captureScreenshot', {format: 'png'})).data, 'base64');
  assert.deepStrictEqual(await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    return [canvas.width, canvas.height];
  }), [1400, 1800], 'the canvas has the new screen\'s device pixels');
  picture = await check.picture(page, 1400, 1800, 'rescaled', capture);
  assert.strictEqual(picture.off, 0, `700x900 at scale 2: ${picture.off} device pixels off`);
  // After the program has ended, the closing text is drawn afresh for a new size too.
  await session.send('Emulation.setDeviceMetricsOverride', {width: 1000, height: 700, deviceScaleFactor: 1, mobile: false});
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('screen').dataset.exitStatus === '0');
  await session.send('Emulation.setDeviceMetricsOverride', {width: 900, height: 800, deviceScaleFactor: 1, mobile: false});
  await page.waitForFunction(() => document.getElementById('screen').width === 900);
  await page.waitForTimeout(100);
  const text = await check.text(page, 900, 800, 'text-resized', capture);
  assert.deepStrictEqual([text.smeared, text.stray], [0, 0], `the closing text at 900x800 after the end: ${JSON.stringify(text)}`);
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

test('after the end a zoom enlarges the closing text, drawn afresh and crisp at the new scale, as does a pinch; Play again plays the golden frames from the first', async () => {
  const page = await openPage(1000, 700, 1);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('screen').dataset.exitStatus === '0');
  // A zoom to 150 %: the window keeps its device pixels, and has two thirds of its CSS pixels. The
  // text screen's box (933x700 CSS pixels) keeps its CSS size: 1400x1050 device pixels, past the
  // window, which now scrolls. The whole of it is measured on the canvas (a capture past the
  // window would make the window that large), and the window's part of it in a capture of the
  // device's pixels, past Playwright, which still counts the old scale.
  const session = await page.context().newCDPSession(page);
  await session.send('Emulation.setDeviceMetricsOverride', {width: 667, height: 467, deviceScaleFactor: 1.5, mobile: false});
  await page.waitForFunction(() => document.getElementById('screen').width === 1400);
  await page.waitForTimeout(100);
  const pixels = await screens.canvasPixels(page);
  assert.deepStrictEqual([pixels.width, pixels.height], [1400, 1050]);
  const text = screens.textMeasure(pixels, {x: 0, y: 0, width: 1400, height: 1050}, screens.textInk(fontFile, closingLines), []);
  assert.deepStrictEqual([text.smeared, text.stray], [0, 0], `the closing text at zoom 1.5: ${JSON.stringify(text)}`);
  assert(text.spread <= 1, `strokes of one width drawn ${text.spread} device pixels apart (${text.widest})`);
  const png = Buffer.from((await session.send('Page.captureScreenshot', {format: 'png'})).data, 'base64');
  const shown = screens.decodePng(png);
  if (screenshotDir) {
    fs.mkdirSync(screenshotDir, {recursive: true});
    fs.writeFileSync(path.join(screenshotDir, 'zoom-1.5-text.png'), png);
  }
  const buttons = [];
  for (const id of ['fullscreen', 'play']) buttons.push(screens.deviceBox(await buttonBox(page, id), 1.5));
  // The window is 1000.5x700.5 device pixels: its last, partial column and row are left out.
  let differ = 0;
  const where = [];
  for (let y = 0; y < 700; ++y) {
    for (let x = 0; x < 1000; ++x) {
      if (buttons.some((b) => b && x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height)) continue;
      const a = (y * shown.width + x) * 4, b = (y * 1400 + x) * 4;
      if (shown.data[a] !== pixels.data[b] || shown.data[a + 1] !== pixels.data[b + 1] || shown.data[a + 2] !== pixels.data[b + 2]) {
        if (++differ <= 3) where.push([x, y, ...shown.data.subarray(a, a + 3), ...pixels.data.subarray(b, b + 3)]);
      }
    }
  }
  assert.deepStrictEqual([shown.width, shown.height, differ], [1001, 701, 0], `the window shows the canvas pixel for pixel (${JSON.stringify(where)})`);
  assert(await page.evaluate(() => document.documentElement.scrollHeight > innerHeight), 'the page scrolls');
  // The text as text follows it: its box over the pixels' box.
  const overlay = await page.evaluate(() => {
    const r = document.getElementById('text').getBoundingClientRect();
    return [r.left + scrollX, r.top + scrollY, r.width, r.height].map((v) => Math.round(v * 1.5));
  });
  assert.deepStrictEqual(overlay, [0, 0, 1400, 1050]);
  // A pinch (the visual viewport's scale) draws the text screen at that scale again.
  await session.send('Emulation.setPageScaleFactor', {pageScaleFactor: 2});
  await page.waitForFunction(() => document.getElementById('screen').width === 2800);
  await session.send('Emulation.setPageScaleFactor', {pageScaleFactor: 1});
  // Played again, at the old scale: from the first frame, golden ones.
  await session.send('Emulation.setDeviceMetricsOverride', {width: 1000, height: 700, deviceScaleFactor: 1, mobile: false});
  const drawn = await screens.playAgain(page);
  assert(drawn[0] <= 2 && drawn.every((n, i) => i === 0 || n > drawn[i - 1]), `frames ${drawn} drawn after Play again`);
  const capture = async () => Buffer.from((await session.send('Page.captureScreenshot', {format: 'png'})).data, 'base64');
  const picture = await check.picture(page, 1000, 700, 'played-again', capture);
  assert.strictEqual(picture.off, 0, `played again: ${picture.off} device pixels off frame ${picture.frame}`);
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

test('where no bar has room for it, the button shows for the first two seconds, while the pointer moves and for two seconds after, and Tab reaches it', async () => {
  const page = await openPage(800, 600, 1);
  assert.strictEqual((await buttonBox(page)).shown, true, 'shown at first');
  await page.waitForTimeout(2500);
  assert.strictEqual((await buttonBox(page)).shown, false, 'hidden two seconds later while the pointer is still');
  await page.mouse.move(300, 300);
  await page.mouse.move(320, 310);
  assert.strictEqual((await buttonBox(page)).shown, true, 'shown when the pointer moves');
  await page.waitForTimeout(1000);
  assert.strictEqual((await buttonBox(page)).shown, true, 'still shown a second later');
  await page.waitForTimeout(1500);
  assert.strictEqual((await buttonBox(page)).shown, false, 'hidden two seconds after the pointer stopped');
  // Over the button itself it stays, to be clicked.
  const box = await buttonBox(page);
  await page.mouse.move((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  await page.waitForTimeout(2500);
  assert.strictEqual((await buttonBox(page)).shown, true, 'shown while the pointer is over it');
  // Without a mouse: Tab moves the keyboard focus from the picture to the button, which shows
  // while it has it.
  await page.mouse.move(100, 500);
  await page.waitForTimeout(2500);
  assert.strictEqual((await buttonBox(page)).shown, false);
  await page.keyboard.press('Tab');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'fullscreen');
  assert.strictEqual((await buttonBox(page)).shown, true, 'shown while it has the keyboard focus');
  assert.strictEqual(await page.evaluate(() => document.getElementById('screen').dataset.exitStatus), undefined);
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

test('with WebAssembly off the page says so in one line, and the exit status is -1', async () => {
  // V8 without its compilers (Chromium's JIT-less mode, as a browser policy can set it) has no
  // WebAssembly at all.
  const jitless = await launch(['--js-flags=--jitless']);
  try {
    const page = await jitless.newPage({viewport: {width: 800, height: 600}});
    const problems = [];
    page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') problems.push(m.text()); });
    page.on('pageerror', (e) => problems.push(String(e)));
    await page.goto(site.url);
    assert.strictEqual(await page.evaluate(() => typeof WebAssembly), 'undefined', 'this browser has no WebAssembly');
    await page.waitForFunction(() => document.getElementById('screen').dataset.exitStatus !== undefined);
    const state = await page.evaluate(() => ({
      status: document.getElementById('screen').dataset.exitStatus,
      text: document.body.innerText.trim(),
      button: getComputedStyle(document.getElementById('fullscreen')).display,
    }));
    assert.deepStrictEqual(state, {status: '-1', text: 'This browser has WebAssembly turned off, and the intro needs it.',
                                   button: 'none'});
    assert.deepStrictEqual(problems, []);
  } finally {
    await jitless.close();
  }
});

test('with JavaScript off the page says so in one line', async () => {
  const context = await browser.newContext({javaScriptEnabled: false, viewport: {width: 800, height: 600}});
  const page = await context.newPage();
  await page.goto(site.url);
  const line = page.locator('noscript p');
  assert.strictEqual(await line.isVisible(), true);
  assert.strictEqual(await line.textContent(), 'This intro needs JavaScript, which is turned off in this browser.');
  await context.close();
});
