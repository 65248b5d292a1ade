// page.js -- the page around the program: the canvas, the keyboard as a PC BIOS sees it, pacing
// of pictures to the display's refresh, full screen, and the exit status for whoever watches.
var introPage = (function () {
  'use strict';
  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', {alpha: false});
  var image = document.createElement('canvas');  // the newest picture at its own size
  var imageContext = image.getContext('2d');
  image.width = 320;
  image.height = 200;
  var keys = [];
  var running = true;
  var waiter = null;
  var refreshPending = false;
  var pending = null;  // a picture given and not yet drawn
  var BREAK = 0x10000;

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
  function keyWord(event) {
    var scan = scanCodes[event.code] || 0;
    var character = 0;
    if (event.ctrlKey && (event.code === 'KeyC' || event.code === 'Pause' || event.key === 'Cancel')) {
      return BREAK;
    }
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
    if (waiter) {
      var wakeUp = waiter;
      waiter = null;
      wakeUp();
    }
    if (pending) {
      draw(pending);
      pending = null;
    }
  }

  function draw(picture) {
    if (image.width !== picture.width || image.height !== picture.height) {
      image.width = picture.width;
      image.height = picture.height;
      layout();
    }
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, picture.rgba, picture.width * picture.height * 4);
    imageContext.putImageData(new ImageData(bytes, picture.width, picture.height), 0, 0);
    paint();
    canvas.dataset.mode = picture.width === 320 ? 'graphics' : 'text';
    if (picture.frame) {
      canvas.dataset.frame = picture.frame;
      if (!canvas.dataset.firstFrameMs) canvas.dataset.firstFrameMs = performance.now().toFixed(1);
    }
  }

  function paint() {
    context.imageSmoothingEnabled = false;
    context.drawImage(image, 0, 0, canvas.width, canvas.height);
  }

  // A 4:3 box as large as the window, and a backing store of whole multiples of the picture's
  // pixels at least as large as that box on the device: each pixel a sharp block, and only the
  // last step down to the box is smoothed.
  function layout() {
    var width = window.innerWidth, height = window.innerHeight;
    if (width * 3 > height * 4) width = height * 4 / 3; else height = width * 3 / 4;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    var ratio = window.devicePixelRatio || 1;
    var across = Math.min(8, Math.max(1, Math.ceil(width * ratio / image.width)));
    var down = Math.min(8, Math.max(1, Math.ceil(height * ratio / image.height)));
    if (canvas.width !== image.width * across || canvas.height !== image.height * down) {
      canvas.width = image.width * across;
      canvas.height = image.height * down;
    }
    paint();
  }

  function press(word) {
    if (running && word >= 0) keys.push(word);
  }

  function keyDown(event) {
    if (!running || event.code === 'F11' || event.metaKey) return;  // the browser's own
    press(keyWord(event));
    event.preventDefault();
  }

  function pointerDown(event) {
    press(0x1C0D);  // a click or a tap is the Enter key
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
  document.getElementById('fullscreen').addEventListener('click', function () {
    var page = document.documentElement;
    var asked = (page.requestFullscreen || page.webkitRequestFullscreen).call(page);
    if (asked && asked.catch) asked.catch(function () {});  // refused: the page stays as it is
    canvas.focus();
  });
  window.addEventListener('resize', layout);
  layout();
  canvas.focus();

  return {
    show: function (rgba, width, height, frame) {
      pending = {rgba: rgba, width: width, height: height, frame: frame};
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
      if (pending) {
        draw(pending);
        pending = null;
      }
      canvas.dataset.exitStatus = status;
    },
  };
})();
