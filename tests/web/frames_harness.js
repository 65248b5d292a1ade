// frames_harness.js -- the harness machine's calls into the test (tests/web/core_frames_test.js).
mergeInto(LibraryManager.library, {
  harness_frame: function (pixels, frame) {
    return Module.onFrame(HEAPU8.subarray(pixels, pixels + 64000), frame) ? 1 : 0;
  },
  harness_line: function (text, length) {
    Module.onLine(HEAPU8.slice(text, text + length));
  },
  harness_end: function (status, why) {
    Module.onEnd(status, UTF8ToString(why));
  },
});
