// core_frames_test.js -- the WebAssembly build of the core, run in Node on a bare machine,
// composes frames 1 to 256 with the CRC-32s of the golden frames (frame 256 is frame 1 again),
// and then ends with the closing text and status 0.
// Usage: node core_frames_test.js HARNESS_JS GOLDEN_CRC_FILE
'use strict';
const assert = require('assert');
const fs = require('fs');
const zlib = require('zlib');
const {closingLines} = require('./closing_text');

const [harness, goldenFile] = process.argv.slice(2);
assert(harness && goldenFile, 'usage: core_frames_test.js HARNESS_JS GOLDEN_CRC_FILE');
assert(typeof zlib.crc32 === 'function', 'this Node has no zlib.crc32 (it came with Node 20.15)');

const golden = fs.readFileSync(goldenFile, 'utf8').trim().split('\n').map((line) => {
  const [number, crc] = line.split(' ');
  return {number: Number(number), crc};
});
assert.strictEqual(golden.length, 255);
golden.forEach((g, i) => assert.strictEqual(g.number, i + 1, `golden line ${i + 1}`));

const hex = (n) => (n >>> 0).toString(16).padStart(8, '0');
const crcs = [];
const lines = [];
let ending = null;

require(harness)({
  onFrame(pixels, frame) {
    crcs.push(hex(zlib.crc32(pixels)));
    assert.strictEqual(crcs.length, frame);
    return frame === 256;
  },
  onLine(bytes) {
    lines.push(Buffer.from(bytes).toString('latin1'));
  },
  onEnd(status, why) {
    ending = {status, why};
  },
});

process.on('exit', () => {
  assert.deepStrictEqual(ending, {status: 0, why: 'exit_program'}, 'the run ends normally');
  assert.strictEqual(crcs.length, 256, 'frames composed');
  let mismatches = 0;
  for (let i = 0; i < 256; ++i) {
    const want = golden[i % 255].crc;
    if (crcs[i] !== want) {
      if (++mismatches <= 5) console.error(`frame ${i + 1}: crc ${crcs[i]}, golden ${want}`);
    }
  }
  assert.strictEqual(mismatches, 0, `${mismatches} of 256 frames differ from the golden frames`);
  assert.deepStrictEqual(lines, closingLines, 'the closing text');
  console.log(`ok: 256 frames equal the golden frames, ${lines.length} closing lines, status 0`);
});
