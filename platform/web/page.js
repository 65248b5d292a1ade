// page.js -- the page around the program: the canvas at the size of the window in device pixels,
// the keyboard as a PC BIOS sees it, pacing of pictures to the display's refresh, the closing text
// as text, full screen, a replay, and the exit status for whoever watches.
var introPage = (function () {
  'use strict';
  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', {alpha: false});
  var button = document.getElementById('fullscreen');
  var play = document.getElementById('play');
  var overlay = document.getElementById('text');
  var root = document.documentElement;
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
  // Inside another page the intro is a guest: it takes the keyboard only when the visitor clicks
  // or tabs into it.
  var topLevel = (function () {
    try {
      return window.top === window.self;
    } catch (error) {
      return false;
    }
  })();
  // A visitor who asked the system for less motion gets the first frame held still, and a Play
  // button.
  var held = !!(window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches);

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
  // a tap is. (The other Ctrl combinations are the browser's: start.js.)
  function keyWord(event) {
    var scan = scanCodes[event.code] || 0;
    var character = 0;
    if (event.ctrlKey && (event.code === 'KeyC' || event.code === 'Pause' || event.key === 'Cancel')) {
      return BREAK;
    }
    if (event.key === 'Unidentified' && scan === 0) return ENTER;
    if (event.code in controlCharacters) {
      character = controlCharacters[event.code];
    } else if (!event.altKey && event.key.length === 1 && event.key.charCodeAt(0) < 0x80) {
      character = event.key.charCodeAt(0);
    }
    return scan === 0 && character === 0 ? -1 : scan << 8 | character;
  }

  // Code page 437 as Unicode, for the text screen's characters: 0-31, then 127-255.
  var codePage = ' \u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C' +
      '\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC';
  var upperHalf = '\u2302\u00C7\u00FC\u00E9\u00E2\u00E4\u00E0\u00E5\u00E7\u00EA\u00EB\u00E8\u00EF\u00EE\u00EC\u00C4\u00C5' +
      '\u00C9\u00E6\u00C6\u00F4\u00F6\u00F2\u00FB\u00F9\u00FF\u00D6\u00DC\u00A2\u00A3\u00A5\u20A7\u0192' +
      '\u00E1\u00ED\u00F3\u00FA\u00F1\u00D1\u00AA\u00BA\u00BF\u2310\u00AC\u00BD\u00BC\u00A1\u00AB\u00BB' +
      '\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255D\u255C\u255B\u2510' +
      '\u2514\u2534\u252C\u251C\u2500\u253C\u255E\u255F\u255A\u2554\u2569\u2566\u2560\u2550\u256C\u2567' +
      '\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256B\u256A\u2518\u250C\u2588\u2584\u258C\u2590\u2580' +
      '\u03B1\u00DF\u0393\u03C0\u03A3\u03C3\u00B5\u03C4\u03A6\u0398\u03A9\u03B4\u221E\u03C6\u03B5\u2229' +
      '\u2261\u00B1\u2265\u2264\u2320\u2321\u00F7\u2248\u00B0\u2219\u00B7\u221A\u207F\u00B2\u25A0\u00A0';
  function character(code) {
    return code < 32 ? codePage[code] : code < 127 ? String.fromCharCode(code) : upperHalf[code - 127];
  }

  // The text screen's 25 lines as text, without the spaces at their ends and the empty lines
  // below the last written one.
  function screenText() {
    var cells = _web_text_cells();  // 80x25 cells of two bytes, character and attribute
    var lines = [];
    for (var row = 0; row < 25; ++row) {
      var line = '';
      for (var column = 0; column < 80; ++column) line += character(HEAPU8[cells + (row * 80 + column) * 2]);
      lines.push(line.replace(/\s+$/, ''));
    }
    while (lines.length && lines[lines.length - 1] === '') lines.pop();
    return lines.join('\n');
  }

  function label(text) {
    canvas.setAttribute('aria-label', 'Zorvane Net intro, ' + text);
  }

  function requestRefresh() {
    if (!refreshPending) {
      refreshPending = true;
      requestAnimationFrame(refresh);
    }
  }

  // Each display refresh: the program composes every frame that is due, then the newest
  // picture is drawn. While the first frame is held, the program waits, unless a key has come.
  function refresh() {
    refreshPending = false;
    if ((window.devicePixelRatio || 1) !== ratio) measure();
    if (waiter && !(held && keys.length === 0)) {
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
    if (!screen) return;
    if (screen.text !== textLayout) layOut(screen.text);
    if (deviceWidth === 0 || deviceHeight === 0) return;
    var at = _web_draw(deviceWidth, deviceHeight) >> 2;
    var x = HEAP32[at], y = HEAP32[at + 1], width = HEAP32[at + 2], height = HEAP32[at + 3];
    if (!place || place.x !== x || place.y !== y || place.width !== width || place.height !== height) {
      place = {x: x, y: y, width: width, height: height};
      context.fillStyle = '#000';
      context.fillRect(0, 0, deviceWidth, deviceHeight);
      placeButton();
      if (textLayout && !running) placeText();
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

  // The canvas's backing store has exactly its device pixels, so nothing scales the drawing after
  // the program; the text screen's has them times the pinch-zoom's scale, so that the text stays
  // as crisp when pinched.
  function resize(width, height) {
    if (textLayout && window.visualViewport && visualViewport.scale > 1) {
      var pinch = Math.min(visualViewport.scale, Math.sqrt(16e6 / (width * height)));  // at most 16 million pixels
      if (pinch > 1) {
        width = Math.round(width * pinch);
        height = Math.round(height * pinch);
      }
    }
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
    if (textLayout) sizeCanvas();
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

  // The text screen's layout. The canvas covers the window, and the program puts the text screen
  // in it by its rule; once it has ended, the text screen's box keeps its size in CSS pixels when
  // only the scale changes while the window keeps its device pixels (a browser zoom), so that a
  // zoom enlarges the text: the canvas then grows past the window to hold it, and the page
  // scrolls. A window of another size gets the box afresh. The text as text lies over the box,
  // cell for cell.
  var textLayout = false;
  var textBox = null;  // the box in CSS pixels, and the window's device pixels it was made for
  function layOut(text) {
    textLayout = text;
    textBox = null;
    root.classList.toggle('ended', text);
    if (!text) {
      canvas.style.width = canvas.style.height = '';
      overlay.textContent = '';
      overlay.style.cssText = '';
      play.classList.remove('again');
    }
    measure();
  }
  function windowPixels() {
    return {width: Math.round(innerWidth * ratio), height: Math.round(innerHeight * ratio)};
  }
  function sizeCanvas() {
    var now = windowPixels();
    var tolerance = textBox ? Math.max(ratio, textBox.ratio) : 0;
    if (textBox && (Math.abs(now.width - textBox.window.width) > tolerance ||
                    Math.abs(now.height - textBox.window.height) > tolerance)) {
      textBox = null;
    }
    canvas.style.width = textBox && textBox.width > innerWidth ? textBox.width + 'px' : '';
    canvas.style.height = textBox && textBox.height > innerHeight ? textBox.height + 'px' : '';
  }
  function placeText() {
    if (!place) return;
    var box = canvas.getBoundingClientRect();
    var across = deviceWidth / box.width;  // drawn pixels a CSS pixel
    if (!textBox) {
      textBox = {width: place.width / across, height: place.height / across, window: windowPixels(), ratio: ratio};
    }
    var left = box.left + scrollX + place.x / across, top = box.top + scrollY + place.y / across;
    var width = place.width / across, height = place.height / across;
    var cellWidth = width / 80, cellHeight = height / 25;
    overlay.style.left = left + 'px';
    overlay.style.top = top + 'px';
    overlay.style.width = width + 'px';
    overlay.style.height = height + 'px';
    overlay.style.fontSize = overlay.style.lineHeight = cellHeight + 'px';
    overlay.style.letterSpacing = '0px';
    var text = overlay.textContent;
    var longest = text.split('\n').reduce(function (a, b) { return b.length > a.length ? b : a; });
    if (longest.length) {
      var range = document.createRange();
      range.setStart(overlay.firstChild, text.indexOf(longest));
      range.setEnd(overlay.firstChild, text.indexOf(longest) + longest.length);
      overlay.style.letterSpacing = cellWidth - range.getBoundingClientRect().width / longest.length + 'px';
    }
    play.style.left = left + cellWidth + 'px';
    play.style.top = top + 19 * cellHeight + 'px';  // in the empty rows below the closing text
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
  if (window.visualViewport) visualViewport.addEventListener('resize', measure);
  watchScale();
  measure();

  // The full-screen button, at the top right, where the page may go full screen at all (a page
  // in a frame may not, unless its host allows it): always there when it fits in the black bar
  // beside or above the picture; otherwise it would cover the picture, so it shows for the first
  // two seconds, while the pointer moves and for two seconds after, when the page gets the
  // keyboard's focus and when a touch lands beside the picture; the Tab key reaches it at any time.
  var inBar = false;
  var hideTimer = 0;
  var pointer = null;  // where the pointer was last seen over the page
  var MARGIN = 8;  // CSS pixels between the button and the window's edges, and the picture
  button.hidden = !(document.fullscreenEnabled || document.webkitFullscreenEnabled);
  function placeButton() {
    if (!place) return;
    var box = canvas.getBoundingClientRect();
    var across = deviceWidth / box.width;  // device pixels a CSS pixel
    var rightBar = Math.min(root.clientWidth, box.right) - box.left - (place.x + place.width) / across;
    var topBar = Math.max(0, box.top + place.y / across);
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
  function reveal() {
    button.classList.remove('away');
    hideLater();
  }
  window.addEventListener('pointermove', function (event) {
    pointer = {x: event.clientX, y: event.clientY};
    if (!inBar) reveal();
  });
  root.addEventListener('pointerleave', function () { pointer = null; });
  window.addEventListener('focus', reveal);
  reveal();

  function press(word) {
    if (running && word >= 0) {
      keys.push(word);
      held = false;  // the key ends it: the first frame is held no longer
      if (waiter) requestRefresh();
    }
  }

  function keyDown(event) {
    if (!running || introLeftToBrowser(event)) return;
    if (event.target.tagName === 'BUTTON' && (event.code === 'Enter' || event.code === 'Space' || event.code === 'NumpadEnter')) {
      return;  // a control's own key
    }
    press(keyWord(event));
    event.preventDefault();
  }

  // A click or a tap on the picture is the Enter key; a touch beside it shows the controls.
  function pointerDown(event) {
    if (!running) return;
    canvas.focus();
    if (event.pointerType === 'touch' && place) {
      var box = canvas.getBoundingClientRect();
      var across = deviceWidth / box.width;
      var x = (event.clientX - box.left) * across - place.x, y = (event.clientY - box.top) * across - place.y;
      if (x < 0 || y < 0 || x >= place.width || y >= place.height) {
        reveal();
        event.preventDefault();
        return;
      }
    }
    press(ENTER);
    event.preventDefault();
  }

  window.addEventListener('keydown', keyDown);
  canvas.addEventListener('pointerdown', pointerDown);
  // What came before this script ran, which the page kept (start.js), comes first.
  if (window.introEarlyInput) {
    window.introEarlyInput().forEach(function (event) {
      (event.type === 'keydown' ? keyDown : pointerDown)(event);
    });
  }
  button.addEventListener('click', function () {
    var asked = (root.requestFullscreen || root.webkitRequestFullscreen).call(root);
    if (asked && asked.catch) asked.catch(function () {});  // refused: the page stays as it is
    canvas.focus();
  });

  // Play: the held first frame starts moving; after the end, the program runs again from its
  // start.
  play.addEventListener('click', function () {
    play.hidden = true;
    canvas.focus();
    if (held) {
      held = false;
      label('playing: press any key to end it');
      requestRefresh();
      return;
    }
    running = true;
    keys = [];
    screen = null;
    delete canvas.dataset.exitStatus;
    delete canvas.dataset.frame;
    layOut(false);
    label('playing: press any key to end it');
    callMain([]);
  });
  if (held) {
    play.hidden = false;
    label('held on its first frame: Play starts it, any key ends it');
  } else {
    label('playing: press any key to end it');
  }
  if (topLevel) canvas.focus();

  // The WebAssembly is inside this script, in base64: it is compiled from there, with no fetch
  // of a data: URL, which a Content-Security-Policy's connect-src may refuse.
  Module.instantiateWasm = function (imports, receive) {
    WebAssembly.instantiate(tryParseAsDataURI(wasmBinaryFile), imports).then(function (result) {
      receive(result.instance);
    }, abort);
    return {};
  };
  // The program's runtime could not start (start.js has already checked that there is
  // WebAssembly at all).
  Module.onAbort = function () {
    if (window.introCannotRun) window.introCannotRun('This browser could not start the intro\'s WebAssembly.');
  };

  return {
    show: function (frame, text) {
      screen = {frame: frame, text: !!text};
      pending = true;
      requestRefresh();
    },
    waitRefresh: function (wakeUp) {
      waiter = wakeUp;
      if (!held || keys.length) requestRefresh();
    },
    nextKey: function () {
      return keys.length ? keys.shift() : -1;
    },
    standardOutput: function (bytes) {
      console.log(String.fromCharCode.apply(null, bytes).replace(/\r\n$/, ''));
    },
    ended: function (status) {
      running = false;
      held = false;
      keys = [];
      if (pending) draw();
      if (screen && screen.text) {
        overlay.textContent = screenText();  // read out once, as the live region it is
        placeText();
        play.classList.add('again');
        label('ended: its closing text');
      } else {
        label(status === 255 ? 'broken off: its last frame' : 'ended');
      }
      play.textContent = 'Play again';
      play.hidden = false;
      canvas.dataset.exitStatus = status;
    },
  };
})();
