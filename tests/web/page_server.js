// page_server.js -- what the page's tests and measurements share: a static file server on
// 127.0.0.1, a host page of another site around it, and Debian's Chromium, headless.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');

const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
               '.wasm': 'application/wasm'};

// The policy of a site that allows only its own files, and WebAssembly.
const strictPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";

// Serves the files of dir on a free port of 127.0.0.1, gzipped when the browser asks for it, as
// a static host would, with the given further headers (a Content-Security-Policy, say). Resolves
// to {url, server, sent}: sent counts the bytes put on the wire.
function serve(dir, extraHeaders = {}) {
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
    const headers = {'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store',
                     ...extraHeaders};
    if (/\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
      body = zlib.gzipSync(body, {level: 9});
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    counter.bytes += body.length;
    response.writeHead(200, headers);
    response.end(body);
  });
  return listen(server, {sent: counter});
}

function listen(server, more = {}) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      resolve({url: `http://127.0.0.1:${server.address().port}/`, server, ...more});
    });
  });
}

// Another site (another port: another origin) whose page holds the page at pageUrl in an 800x600
// frame, as a site putting the intro on one of its pages would, with no allow attribute, between
// paragraphs enough to scroll.
function host(pageUrl) {
  const filler = '<p>' + 'A page of another site, around the intro. '.repeat(40) + '</p>\n';
  const html = `<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>Host</title></head><body>\n` +
      `${filler}<iframe id="intro" src="${pageUrl}" width="800" height="600" title="Zorvane Net intro"></iframe>\n` +
      `${filler.repeat(6)}</body></html>\n`;
  return listen(http.createServer((request, response) => {
    response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store'});
    response.end(html);
  }));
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

module.exports = {serve, host, launch, strictPolicy};
