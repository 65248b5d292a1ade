// start.js -- the page's first script: keys and clicks kept for the intro until its own script has
// run, the keys that stay the browser's, the one line when it cannot run, and the loading of
// intro.js where there is WebAssembly to run it.

// The keys that are the browser's own and never the intro's, so that they do what the browser
// does at any time: its full screen (F11), reload (F5, Ctrl+R), zoom (Ctrl with plus, minus or
// 0), its address bar, tabs and windows (Ctrl+L, Ctrl+T, Ctrl+W...), every other Ctrl or Cmd
// combination but the PC's break (Ctrl+C, Ctrl+Break), history (Alt with an arrow), and Tab,
// which moves the keyboard focus to the page's controls and out of the page. AltGr (which some
// browsers report as Ctrl+Alt) types characters, which are the intro's.
function introLeftToBrowser(event) {
  'use strict';
  var code = event.code;
  if (code === 'F5' || code === 'F11' || code === 'Tab' || event.metaKey) return true;
  if (event.ctrlKey && !event.altKey) return !(code === 'KeyC' || code === 'Pause' || event.key === 'Cancel');
  return event.altKey && !event.ctrlKey && (code === 'ArrowLeft' || code === 'ArrowRight' || code === 'Home');
}

// Keys pressed and clicks on the screen that come before the intro's script has run: kept for it,
// which takes them in order (page.js) and from then on listens itself.
var introEarlyInput = (function () {
  'use strict';
  var events = [];
  function keep(event) {
    if (event.type === 'keydown' ? introLeftToBrowser(event) || event.target.tagName === 'BUTTON' : event.target.id !== 'screen') return;
    events.push(event);
    event.preventDefault();
  }
  addEventListener('keydown', keep);
  addEventListener('pointerdown', keep);
  return function take() {
    removeEventListener('keydown', keep);
    removeEventListener('pointerdown', keep);
    return events;
  };
})();

// The page cannot run the intro: one line saying why, and the exit status -1, which no run of the
// program gives.
function introCannotRun(line) {
  'use strict';
  var notice = document.getElementById('notice');
  notice.textContent = line;
  notice.hidden = false;
  document.getElementById('fullscreen').hidden = true;
  document.getElementById('play').hidden = true;
  var canvas = document.getElementById('screen');
  canvas.setAttribute('aria-label', 'Zorvane Net intro, which cannot run here');
  canvas.dataset.exitStatus = '-1';
}

// The intro is WebAssembly: without it (turned off in the browser's settings, or a mode without
// a compiler) the page says so instead of staying black. (The page's head has already asked for
// intro.js, so that it comes while the style sheet and this script do.)
(function () {
  'use strict';
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    introCannotRun('This browser has WebAssembly turned off, and the intro needs it.');
    return;
  }
  var script = document.createElement('script');
  script.src = 'intro.js';
  document.body.appendChild(script);
})();
