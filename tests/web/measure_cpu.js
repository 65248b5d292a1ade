// measure_cpu.js -- what the running page costs the machine: the CPU time of Chromium's renderer
// and GPU processes while the animation plays at 1280x960, at device scales 1 and 2, in percent
// of one core. Several pages can be measured in the same run, each in a browser of its own, in
// turns, so that a page and the one it is compared with meet the same machine. A measurement to
// read, not a test: it passes no judgement. Linux only (it reads /proc).
// Usage: node measure_cpu.js [--seconds N] [--rounds N] PAGE_DIR...
'use strict';
const fs = require('fs');
const path = require('path');
const {serve, launch} = require('./page_server');

const args = process.argv.slice(2);
let seconds = 10;
let rounds = 2;
const pages = [];
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--seconds') seconds = Number(args[++i]);
  else if (args[i] === '--rounds') rounds = Number(args[++i]);
  else pages.push(path.resolve(args[i]));
}
if (pages.length === 0) pages.push(path.resolve('build/web/web'));

const ticks = 100;  // USER_HZ: the unit of /proc/PID/stat's times on Linux

function children() {
  const all = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      // Chromium rewrites its children's command lines into one string, words split by spaces.
      all.push({pid: Number(name), ppid: Number(fields[1]), cpu: Number(fields[11]) + Number(fields[12]),
                command: fs.readFileSync(`/proc/${name}/cmdline`, 'utf8').split(/[\0 ]/)});
    } catch (error) {
      // the process ended while being read
    }
  }
  return all;
}

// The CPU time so far of the browser's processes of each type, in ticks.
function cpuByType(browserPid) {
  const all = children();
  const mine = new Set([browserPid]);
  for (let grown = true; grown;) {
    grown = false;
    for (const p of all) {
      if (!mine.has(p.pid) && mine.has(p.ppid)) {
        mine.add(p.pid);
        grown = true;
      }
    }
  }
  const sums = {};
  for (const p of all) {
    if (!mine.has(p.pid)) continue;
    const flag = p.command.find((a) => a.startsWith('--type='));
    const type = flag ? flag.slice(7) : 'browser';
    sums[type] = (sums[type] || 0) + p.cpu;
  }
  return sums;
}

async function measure(pageDir, scale) {
  const site = await serve(pageDir);
  const browser = await launch();
  try {
    const page = await browser.newPage({viewport: {width: 1280, height: 960}, deviceScaleFactor: scale});
    await page.goto(site.url);
    await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) >= 70);
    const pid = process.pid;  // the browser is this script's child, and the only one
    const before = cpuByType(pid);
    const frame = Number(await page.evaluate(() => document.getElementById('screen').dataset.frame));
    const start = Date.now();
    await page.waitForTimeout(seconds * 1000);
    const after = cpuByType(pid);
    const elapsed = (Date.now() - start) / 1000;
    const frames = Number(await page.evaluate(() => document.getElementById('screen').dataset.frame)) - frame;
    const percent = (type) => (((after[type] || 0) - (before[type] || 0)) / ticks / elapsed * 100);
    return {renderer: percent('renderer'), gpu: percent('gpu-process'), rate: frames / elapsed};
  } finally {
    await browser.close();
    site.server.close();
  }
}

(async () => {
  const results = {};
  for (let round = 0; round < rounds; ++round) {
    for (const scale of [1, 2]) {
      for (const pageDir of pages) {
        const key = `${pageDir} x${scale}`;
        (results[key] = results[key] || []).push(await measure(pageDir, scale));
      }
    }
  }
  for (const [key, runs] of Object.entries(results)) {
    const mean = (field) => runs.reduce((sum, r) => sum + r[field], 0) / runs.length;
    console.log(`${key}: renderer ${mean('renderer').toFixed(0)}% + GPU process ${mean('gpu').toFixed(0)}% of a core` +
                ` (${runs.map((r) => `${r.renderer.toFixed(0)}+${r.gpu.toFixed(0)}`).join(', ')}),` +
                ` ${mean('rate').toFixed(1)} frames a second`);
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
