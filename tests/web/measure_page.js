// measure_page.js -- what the page costs: bytes on the wire (gzip, as a static host sends them),
// the time from navigation to the first frame on the canvas, and the frame rate, in Debian's
// Chromium, headless. A measurement to read, not a test: it passes no judgement.
// Usage: node measure_page.js PAGE_DIR [LOADS]
'use strict';
const path = require('path');
const {serve, launch} = require('./page_server');

(async () => {
  const pageDir = path.resolve(process.argv[2] || 'build/web/web');
  const loads = Number(process.argv[3] || 10);
  const site = await serve(pageDir);
  const browser = await launch();
  const firstFrames = [];
  let transfer = 0;
  for (let i = 0; i < loads; ++i) {
    const context = await browser.newContext({viewport: {width: 1280, height: 960}});
    const page = await context.newPage();
    const before = site.sent.bytes;
    await page.goto(site.url);
    await page.waitForFunction(() => document.getElementById('screen').dataset.firstFrameMs);
    firstFrames.push(Number(await page.evaluate(() => document.getElementById('screen').dataset.firstFrameMs)));
    transfer = site.sent.bytes - before;
    if (i === loads - 1) {
      const rate = await page.evaluate(async () => {
        const screen = document.getElementById('screen');
        const start = [performance.now(), Number(screen.dataset.frame)];
        await new Promise((resolve) => setTimeout(resolve, 5000));
        return (Number(screen.dataset.frame) - start[1]) * 1000 / (performance.now() - start[0]);
      });
      console.log(`frame rate over 5 s: ${rate.toFixed(2)} frames a second`);
    }
    await context.close();
  }
  firstFrames.sort((a, b) => a - b);
  const median = firstFrames[Math.floor(firstFrames.length / 2)];
  console.log(`transfer, gzip: ${transfer} bytes (${(transfer / 1024).toFixed(1)} KiB) in all`);
  console.log(`navigation to first frame over ${loads} loads: median ${median} ms, ` +
              `fastest ${firstFrames[0]} ms, slowest ${firstFrames[firstFrames.length - 1]} ms`);
  await browser.close();
  site.server.close();
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
