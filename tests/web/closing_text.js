// closing_text.js -- the closing text the page's tests expect: every line of
// tests/golden/closing-text.txt as it stands (UTF-8, as the page gives it as text), and in code
// page 437 (its one character above 127, the small filled square, as byte 254), a string of those
// bytes a line, as the screen has it. Node's own modules only.
'use strict';
const fs = require('fs');
const path = require('path');

const closingText = fs.readFileSync(path.join(__dirname, '..', 'golden', 'closing-text.txt'), 'utf8')
    .replace(/\n$/, '').split('\n');
const closingLines = closingText.map((line) => line.replace('\u25a0', '\xFE'));

module.exports = {closingText, closingLines};
