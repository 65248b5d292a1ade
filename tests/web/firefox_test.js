// firefox_test.js -- the page in Debian's Firefox ESR, headless, driven by puppeteer-core over
// WebDriver BiDi: at two window sizes and scales a screenshot in device pixels equals the
// window's scale of the frame on screen and the closing text is crisp, as in Chromium; so it is
// under a strict Content-Security-Policy and opened from disk; inside another site's frame the
// host keeps its keys; the closing text is text, and a zoom enlarges it; a visitor who asks for
// less motion gets the first frame held; with WebAssembly turned off in its settings the page
// says so.
// Usage: node firefox_test.js PAGE_DIR FRAMES_HARNESS SCALE_HARNESS CONSOLE_FONT_PSF [SCREENSHOT_DIR]
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const {test, before, after} = require('node:test');

if (!fs.existsSync(path.join(__dirname, 'node_modules', 'puppeteer-core'))) {
  console.error(`no test tools in ${__dirname}/node_modules: run npm ci there (scripts/test does)`);
  process.exit(1);
}
const puppeteer = require('puppeteer-core');
const {serve, host, strictPolicy} = require('./page_server');
const screens = require('./screens');

const [pageDir, framesHarness, scaleHarness, fontFile, screenshotDir] =
    process.argv.slice(2).map((p) => path.resolve(p));
const firefox = process.env.FIREFOX || '/usr/bin/firefox-esr';

const {closingText, closingLines, buttonBox} = screens;

let check;
let site;
let browser;

// Debian's Firefox ESR; never a downloaded browser.
function launch(prefs = {}) {
  if (!fs.existsSync(firefox)) {
    throw new Error(`no Firefox at ${firefox}: install Debian's firefox-esr (scripts/install-deps test)`);
  }
  return puppeteer.launch({browser: 'firefox', protocol: 'webDriverBiDi', executablePath: firefox, headless: true,
                           extraPrefsFirefox: prefs});
}

const frameAt = (page) => page.evaluate(() => Number(document.getElementById('screen').dataset.frame));
const exitStatus = async (page) => {  // a page or a frame
  await page.waitForFunction(() => document.getElementById('screen').dataset.exitStatus !== undefined);
  return page.evaluate(() => document.getElementById('screen').dataset.exitStatus);
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function openPage(url, width = 1000, height = 700, ratio = 1) {
  const page = await browser.newPage();
  page.problems = watch(page);
  await page.setViewport({width, height, deviceScaleFactor: ratio});
  await page.goto(url);
  await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) >= 1, {timeout: 10000});
  return page;
}

before(async () => {
  check = screens.screenChecks({
    frames: await screens.coreFrames(framesHarness),
    scale: await screens.windowScale(scaleHarness),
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

function watch(page) {
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warn') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(String(e)));
  return problems;
}

for (const {width, height, ratio} of [{width: 1366, height: 768, ratio: 1}, {width: 1024, height: 768, ratio: 1.5}]) {
  const label = `${width}x${height} at scale ${ratio}`;
  test(`Firefox, ${label}: the picture by the window's rule, crisp closing text`, async () => {
    const page = await browser.newPage();
    const problems = watch(page);
    await page.setViewport({width, height, deviceScaleFactor: ratio});
    await page.goto(site.url);
    await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) >= 1);
    const device = [Math.round(width * ratio), Math.round(height * ratio)];
    const picture = await check.picture(page, ...device, `firefox-${width}x${height}x${ratio}-picture`);
    assert.strictEqual(picture.off, 0, `${picture.off} device pixels differ from the window's scale of frame ` +
                       `${picture.frame} (${picture.offRule} off its rule)`);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('screen').dataset.exitStatus === '0');
    await new Promise((resolve) => setTimeout(resolve, 50));
    const text = await check.text(page, ...device, `firefox-${width}x${height}x${ratio}-text`);
    assert.strictEqual(text.smeared, 0, `${text.smeared} of ${text.inkPixels} ink pixels have no device pixel of their own grey`);
    assert(text.spread <= 1, `strokes of one width drawn ${text.spread} device pixels apart (${text.widest})`);
    assert.strictEqual(text.stray, 0, `${text.stray} device pixels lit beside the glyphs`);
    assert.deepStrictEqual(problems, []);
    await page.close();
  });
}

test('Firefox with WebAssembly turned off in its settings: the line, and the exit status -1', async () => {
  const off = await launch({'javascript.options.wasm': false});
  try {
    const page = await off.newPage();
    await page.goto(site.url);
    await page.waitForFunction(() => document.getElementById('screen').dataset.exitStatus !== undefined);
    assert.deepStrictEqual(await page.evaluate(() => [typeof WebAssembly, document.getElementById('screen').dataset.exitStatus,
                                                      document.body.innerText.trim()]),
                           ['undefined', '-1', 'This browser has WebAssembly turned off, and the intro needs it.']);
  } finally {
    await off.close();
  }
});

test('Firefox under a strict Content-Security-Policy: a golden frame, the closing text, nothing refused; and from disk', async () => {
  const strict = await serve(pageDir, {'Content-Security-Policy': strictPolicy});
  try {
    const page = await browser.newPage();
    const problems = watch(page);
    await page.setViewport({width: 1000, height: 700});
    await page.evaluateOnNewDocument(() => {
      window.refused = [];
      addEventListener('securitypolicyviolation', (e) => window.refused.push(`${e.violatedDirective} ${e.blockedURI}`));
    });
    await page.goto(strict.url);
    await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) >= 1, {timeout: 10000});
    const picture = await check.picture(page, 1000, 700, 'firefox-policy-picture');
    assert.strictEqual(picture.off, 0, `${picture.off} device pixels off frame ${picture.frame}`);
    await page.keyboard.press('Enter');
    assert.strictEqual(await exitStatus(page), '0');
    await sleep(50);
    const text = await check.text(page, 1000, 700, 'firefox-policy-text');
    assert.deepStrictEqual([text.smeared, text.stray], [0, 0], JSON.stringify(text));
    assert.deepStrictEqual(await page.evaluate(() => window.refused), []);
    assert.deepStrictEqual(problems, []);
    await page.close();
  } finally {
    strict.server.close();
  }
  const local = await openPage('file://' + path.join(pageDir, 'index.html'));
  const first = await frameAt(local);
  await local.waitForFunction((f) => Number(document.getElementById('screen').dataset.frame) > f + 10, {}, first);
  assert.deepStrictEqual(local.problems, []);
  await local.close();
});

test('Firefox inside a frame of another site: the host keeps its keys, no full-screen button; Tab, a key, Play again, a click', async () => {
  const other = await host(site.url);
  try {
    const page = await browser.newPage();
    const problems = watch(page);
    await page.setViewport({width: 1000, height: 700});
    await page.goto(other.url);
    let frame;
    for (let tries = 0; !frame && tries < 50; ++tries, await sleep(100)) frame = page.frames().find((f) => f.url() === site.url);
    await frame.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) >= 1);
    await page.keyboard.press('PageDown');
    await page.keyboard.press(' ');
    await sleep(500);
    assert(await page.evaluate(() => scrollY) > 0, 'the host page has scrolled');
    await page.evaluate(() => scrollTo(0, 0));
    const now = await frameAt(frame);
    await frame.waitForFunction((f) => Number(document.getElementById('screen').dataset.frame) > f + 10, {}, now);
    assert.strictEqual(await frame.evaluate(() => document.getElementById('screen').dataset.exitStatus), undefined, 'the intro goes on');
    assert.strictEqual((await buttonBox(frame)).shown, false, 'no full-screen button');
    await page.keyboard.press('Tab');
    assert.strictEqual(await frame.evaluate(() => document.activeElement.id), 'screen');
    await page.keyboard.press('x');
    assert.strictEqual(await exitStatus(frame), '0');
    await frame.click('#play');
    await frame.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) >= 1 &&
                                      document.getElementById('screen').dataset.exitStatus === undefined);
    await frame.click('#screen');
    assert.strictEqual(await exitStatus(frame), '0');
    assert.deepStrictEqual(problems, []);
    await page.close();
  } finally {
    other.server.close();
  }
});

test('Firefox after the end: the canvas named for what it shows, the text copied whole, enlarged crisp by a zoom; Play again', async () => {
  const page = await openPage(site.url, 1200, 900);
  assert.strictEqual((await page.$$('::-p-aria(Zorvane Net intro, playing: press any key to end it)')).length, 1);
  await page.keyboard.press('Enter');
  assert.strictEqual(await exitStatus(page), '0');
  assert.strictEqual((await page.$$('::-p-aria(Zorvane Net intro, ended: its closing text)')).length, 1,
                     'the canvas in the accessibility tree, named for the closing text');
  await page.evaluate(() => document.addEventListener('copy', () => { window.copied = getSelection().toString(); }));
  await page.mouse.click(500, 300);
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.press('c');
  await page.keyboard.up('Control');
  const copied = (await page.evaluate(() => window.copied)).replace(/^\n+|\n+$/g, '');
  assert.strictEqual(copied, closingText.join('\n'));
  await page.evaluate(() => getSelection().removeAllRanges());
  // A zoom to 150 %: the same device pixels, two thirds of the CSS pixels; the text screen's box
  // keeps its CSS size, 1800x1350 device pixels, and the page scrolls.
  await page.setViewport({width: 800, height: 600, deviceScaleFactor: 1.5});
  await page.waitForFunction(() => document.getElementById('screen').width === 1800);
  await sleep(100);
  const text = await check.text(page, 1800, 1350, 'firefox-zoom-1.5-text', () => page.screenshot({fullPage: true}));
  assert.deepStrictEqual([text.smeared, text.stray], [0, 0], JSON.stringify(text));
  assert(text.spread <= 1, `strokes of one width drawn ${text.spread} device pixels apart (${text.widest})`);
  await page.setViewport({width: 1200, height: 900, deviceScaleFactor: 1});
  const drawn = await screens.playAgain(page);
  assert(drawn[0] <= 2 && drawn.every((n, i) => i === 0 || n > drawn[i - 1]), `frames ${drawn} drawn after Play again`);
  const picture = await check.picture(page, 1200, 900, 'firefox-played-again');
  assert.strictEqual(picture.off, 0, `played again: ${picture.off} device pixels off frame ${picture.frame}`);
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

test('Firefox asked for less motion: the first frame held still, with a Play button that starts the animation', async () => {
  const still = await launch({'ui.prefersReducedMotion': 1});
  try {
    const page = await still.newPage();
    const problems = watch(page);
    await page.setViewport({width: 1000, height: 700});
    await page.goto(site.url);
    await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) >= 1);
    await sleep(2000);
    assert.strictEqual(await frameAt(page), 1, 'held for two seconds');
    assert.strictEqual((await check.picture(page, 1000, 700, 'firefox-reduced-motion')).off, 0, 'the first frame');
    assert.strictEqual((await buttonBox(page, 'play')).shown, true, 'Play is shown');
    await page.click('#play');
    await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) > 20);
    assert.strictEqual((await buttonBox(page, 'play')).shown, false);
    assert.deepStrictEqual(problems, []);
    await page.close();
  } finally {
    await still.close();
  }
});
