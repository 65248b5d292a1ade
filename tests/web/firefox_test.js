// firefox_test.js -- the page in Debian's Firefox ESR, headless, driven by puppeteer-core over
// WebDriver BiDi: at two window sizes and scales a screenshot in device pixels equals the
// window's scale of the frame on screen and the closing text is crisp, as in Chromium; with
// WebAssembly turned off in its settings the page says so.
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
const {serve} = require('./page_server');
const screens = require('./screens');

const [pageDir, framesHarness, scaleHarness, fontFile, screenshotDir] =
    process.argv.slice(2).map((p) => path.resolve(p));
const firefox = process.env.FIREFOX || '/usr/bin/firefox-esr';

const {closingLines} = screens;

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
