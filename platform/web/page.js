// page.js -- the page around the program: the canvas at the size of the window in device pixels,
// the keyboard as a PC BIOS sees it, pacing of pictures to the display's refresh, full screen, and
// the exit status for whoever watches.
var introPage = (function () {
  'use strict';
  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', {alpha: false});
  var button = document.getElementById('fullscreen');
  var keys = [];
  var running = true;
  var waiter = null;
  var refreshPending = false;
  var screen = null;   // what the program last showed: {frame, text}
  var pending = false;  // shown and not yet drawn
  var deviceWidth = 0;  // the canvas's size in device pixels, which its backing store has
  var deviceHeight = 0;
  var place = null;     // where the last drawing went, in device pixels
  var BREAK = 0x10000;
  var ENTER = 0x1C0D;

  // Set-1 scan codes of the keys of a PC keyboard, by the browser's physical key names.
  var scanCodes = {
    Escape: 0x01, Minus: 0x0C, Equal: 0x0D, Backspace: 0x0E, Tab: 0x0F,
    BracketLeft: 0x1A, BracketRight: 0x1B, Enter: 0x1C, Semicolon: 0x27, Quote: 0x28,
    Backquote: 0x29, Backslash: 0x2B, Comma: 0x33, Period: 0x34, Slash: 0x35,
    NumpadMultiply: 0x37, Space: 0x39, NumpadSubtract: 0x4A, NumpadAdd: 0x4E,
    NumpadDecimal: 0x53, NumpadEnter: 0x1C, NumpadDivide: 0x35, IntlBackslash: 0x56,
    Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4B, ArrowRight: 0x4D,
    End: 0x4F, ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
    F11: 0x85, F12: 0x86,
  };
  'QWERTYUIOP'.split('').forEach(function (c, i) { scanCodes['Key' + c] = 0x10 + i; });
  'ASDFGHJKL'.split('').forEach(function (c, i) { scanCodes['Key' + c] = 0x1E + i; });
  'ZXCVBNM'.split('').forEach(function (c, i) { scanCodes['Key' + c] = 0x2C + i; });
  '1234567890'.split('').forEach(function (c, i) { scanCodes['Digit' + c] = 0x02 + i; });
  for (var f = 1; f <= 10; ++f) scanCodes['F' + f] = 0x3A + f;
  [0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49].forEach(function (s, i) {
    scanCodes['Numpad' + i] = s;
  });
  var controlCharacters = {Escape: 0x1B, Backspace: 0x08, Tab: 0x09, Enter: 0x0D, NumpadEnter: 0x0D};

  // The BIOS key word of a key press, (scan code << 8) | character code; BREAK for Ctrl+C and
  // Ctrl+Break; -1 for keys that put nothing in a PC's keyboard buffer (Shift, Ctrl and the like).
  // A key the browser cannot name (a phone's on-screen keyboard says "Unidentified") is Enter, as
  // a tap is.
  function keyWord(event) {
    var scan = scanCodes[event.code] || 0;
    var character = 0;
    if (event.ctrlKey && (event.code === 'KeyC' || event.code === 'Pause' || event.key === 'Cancel')) {
      return BREAK;
    }
    if (event.key === 'Unidentified' && scan === 0) return ENTER;
    if (event.code in controlCharacters) {
      character = controlCharacters[event.code];
    } else if (event.ctrlKey && /^Key[A-Z]$/.test(event.code)) {
      character = event.code.charCodeAt(3) - 0x40;
    } else if (!event.altKey && event.key.length === 1 && event.key.charCodeAt(0) < 0x80) {
      character = event.key.charCodeAt(0);
    }
    return scan === 0 && character === 0 ? -1 : scan << 8 | character;
  }

  function requestRefresh() {
    if (!refreshPending) {
      refreshPending = true;
      requestAnimationFrame(refresh);
    }
  }

  // Each display refresh: the program composes every frame that is due, then the newest
  // picture is drawn.
  function refresh() {
    refreshPending = false;
    if ((window.devicePixelRatio || 1) !== ratio) measure();
    if (waiter) {
      var wakeUp = waiter;
      waiter = null;
      wakeUp();
    }
    if (pending) draw();
  }

  // The program draws the screen at the canvas's size in device pixels; it goes onto the canvas
  // as it is, pixel for pixel, and the rest of the canvas is black.
  function draw() {
    pending = false;
    if (!screen || deviceWidth === 0 || deviceHeight === 0) return;
    var at = _web_draw(deviceWidth, deviceHeight) >> 2;
    var x = HEAP32[at], y = HEAP32[at + 1], width = HEAP32[at + 2], height = HEAP32[at + 3];
    if (!place || place.x !== x || place.y !== y || place.width !== width || place.height !== height) {
      place = {x: x, y: y, width: width, height: height};
      context.fillStyle = '#000';
      context.fillRect(0, 0, deviceWidth, deviceHeight);
      placeButton();
    }
    if (width > 0 && height > 0) {
      var rgba = new Uint8ClampedArray(HEAPU8.buffer, HEAP32[at + 4], width * height * 4);
      context.putImageData(new ImageData(rgba, width, height), x, y);
    }
    canvas.dataset.mode = screen.text ? 'text' : 'graphics';
    if (screen.frame) {
      canvas.dataset.frame = screen.frame;
      if (!canvas.dataset.firstFrameMs) canvas.dataset.firstFrameMs = performance.now().toFixed(1);
    }
  }

  // The canvas covers the window; its backing store has exactly its device pixels, so nothing
  // scales the drawing after the program.
  function resize(width, height) {
    if (width === deviceWidth && height === deviceHeight) return;
    deviceWidth = canvas.width = width;
    deviceHeight = canvas.height = height;
    place = null;
    draw();
  }

  // The device pixels of the canvas's box: as the browser counts them where it does (it knows how
  // it rounds the box to them), else its CSS pixels times the device's scale. Chromium under an
  // emulated device scale (its developer tools, and the tests) leaves the scale out of its count,
  // so a count that disagrees with the scale is not taken. A change of scale alone (a move to a
  // screen of another scale, a zoom) is watched for too, and looked for at each refresh, since
  // not every browser tells of it.
  var counted = null;
  var ratio = 0;  // the device's scale last seen
  function measure() {
    ratio = window.devicePixelRatio || 1;
    var box = canvas.getBoundingClientRect();
    var width = Math.round(box.width * ratio), height = Math.round(box.height * ratio);
    if (counted && Math.abs(counted.width - width) <= 1 && Math.abs(counted.height - height) <= 1) {
      width = counted.width;
      height = counted.height;
    }
    resize(width, height);
  }
  function watchScale() {
    if (!window.matchMedia) return;
    var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    var changed = function () {
      query.removeListener(changed);
      measure();
      watchScale();
    };
    query.addListener(changed);
  }
  if (typeof ResizeObserver === 'function') {
    var observer = new ResizeObserver(function (entries) {
      var size = entries[entries.length - 1].devicePixelContentBoxSize;
      counted = size && size[0] ? {width: size[0].inlineSize, height: size[0].blockSize} : null;
      measure();
    });
    try {
      observer.observe(canvas, {box: 'device-pixel-content-box'});
    } catch (error) {
      observer.observe(canvas);  // a browser that does not count them
    }
  }
  window.addEventListener('resize', measure);
  watchScale();
  measure();

  // The full-screen button, at the top right: always there when it fits in the black bar beside
  // or above the picture; otherwise it would cover the picture, so it shows only while the
  // pointer moves, and for two seconds after.
  var inBar = false;
  var hideTimer = 0;
  var pointer = null;  // where the pointer was last seen over the page
  var MARGIN = 8;  // CSS pixels between the button and the window's edges, and the picture
  function placeButton() {
    if (!place) return;
    var across = deviceWidth / canvas.getBoundingClientRect().width;  // device pixels a CSS pixel
    var rightBar = (deviceWidth - place.x - place.width) / across;
    var topBar = place.y / across;
    inBar = rightBar >= button.offsetWidth + 2 * MARGIN || topBar >= button.offsetHeight + 2 * MARGIN;
    button.classList.toggle('away', !inBar && hideTimer === 0);
  }
  function hideLater() {
    clearTimeout(hideTimer);
    hideTimer = setTimeout(function () {
      var box = button.getBoundingClientRect();
      if (pointer && pointer.x >= box.left && pointer.x < box.right && pointer.y >= box.top && pointer.y < box.bottom) {
        hideLater();  // over the button, to be clicked: it stays
        return;
      }
      hideTimer = 0;
      if (!inBar) button.classList.add('away');
    }, 2000);
  }
  window.addEventListener('pointermove', function (event) {
    pointer = {x: event.clientX, y: event.clientY};
    if (inBar) return;
    button.classList.remove('away');
    hideLater();
  });
  document.documentElement.addEventListener('pointerleave', function () { pointer = null; });
  button.classList.add('away');

  function press(word) {
    if (running && word >= 0) keys.push(word);
  }

  function keyDown(event) {
    if (!running || event.code === 'F11' || event.metaKey) return;  // the browser's own
    press(keyWord(event));
    event.preventDefault();
  }

  function pointerDown(event) {
    press(ENTER);  // a click or a tap is the Enter key
    event.preventDefault();
  }

  window.addEventListener('keydown', keyDown);
  canvas.addEventListener('pointerdown', pointerDown);
  // What came before this script ran, which the page kept (index.html), comes first.
  if (window.introEarlyInput) {
    window.introEarlyInput().forEach(function (event) {
      (event.type === 'keydown' ? keyDown : pointerDown)(event);
    });
  }
  button.addEventListener('click', function () {
    var page = document.documentElement;
    var asked = (page.requestFullscreen || page.webkitRequestFullscreen).call(page);
    if (asked && asked.catch) asked.catch(function () {});  // refused: the page stays as it is
    canvas.focus();
  });
  canvas.focus();

  // The program's runtime could not start (the page's loader has already checked that there is
  // WebAssembly at all).
  Module.onAbort = function () {
    if (window.introCannotRun) window.introCannotRun('This browser could not start the intro\'s WebAssembly.');
  };

  return {
    show: function (frame, text) {
      screen = {frame: frame, text: text};
      pending = true;
      requestRefresh();
    },
    waitRefresh: function (wakeUp) {
      waiter = wakeUp;
      requestRefresh();
    },
    nextKey: function () {
      return keys.length ? keys.shift() : -1;
    },
    standardOutput: function (bytes) {
      console.log(String.fromCharCode.apply(null, bytes).replace(/\r\n$/, ''));
    },
    ended: function (status) {
      running = false;
      keys = [];
      if (pending) draw();
      canvas.dataset.exitStatus = status;
    },
  };
})();
