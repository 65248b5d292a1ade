const puppeteer = require('puppeteer-core');
const {serve} = require('./page_server');
(async () => {
  const browser = await puppeteer.launch({browser: 'firefox', protocol: 'webDriverBiDi', executablePath: '/usr/bin/firefox-esr', headless: true});
  const dirs = process.argv.slice(2);
  const sites = await Promise.all(dirs.map((d) => serve(d)));
  const times = dirs.map(() => []);
  for (let i = 0; i < 24; i++) for (let k = 0; k < dirs.length; k++) {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 960});
    await page.goto(sites[k].url);
    await page.waitForFunction(() => document.getElementById('screen').dataset.firstFrameMs);
    times[k].push(Number(await page.evaluate(() => document.getElementById('screen').dataset.firstFrameMs)));
    await page.close();
  }
  dirs.forEach((d, k) => { const t = times[k].sort((a, b) => a - b); console.log(d, 'median', t[12], 'q1', t[6], 'q3', t[18]); });
  sites.forEach((s) => s.server.close());
  await browser.close();
})();
