// page_server.js -- what the page's tests and measurements share: a static file server on
// 127.0.0.1 and Debian's Chromium, headless.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');

const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
               '.wasm': 'application/wasm'};

// Serves the files of dir on a free port of 127.0.0.1, gzipped when the browser asks for it, as
// a static host would. Resolves to {url, server, sent}: sent counts the bytes put on the wire.
function serve(dir) {
  const counter = {bytes: 0};
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(dir, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(path.resolve(dir) + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, {'Content-Type': 'text/plain'});
      response.end('not found');
      return;
    }
    let body = fs.readFileSync(file);
    const headers = {'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store'};
    if (/\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
      body = zlib.gzipSync(body, {level: 9});
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    counter.bytes += body.length;
    response.writeHead(200, headers);
    response.end(body);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      resolve({url: `http://127.0.0.1:${server.address().port}/`, server, sent: counter});
    });
  });
}

// Debian's Chromium, headless, with any further switches; never a downloaded browser.
async function launch(switches = []) {
  const {chromium} = require('playwright-core');
  const executablePath = process.env.CHROMIUM || '/usr/bin/chromium';
  if (!fs.existsSync(executablePath)) {
    throw new Error(`no Chromium at ${executablePath}: install Debian's chromium (scripts/install-deps test)`);
  }
  const args = (process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []).concat(switches);
  return chromium.launch({executablePath, headless: true, args});
}

module.exports = {serve, launch};
