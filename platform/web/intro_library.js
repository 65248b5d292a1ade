// intro_library.js -- the page's side of the web platform services, as the program calls them.
mergeInto(LibraryManager.library, {
  web_show: function (frame, text) {
    introPage.show(frame, text);
  },

  // The program goes on from here in the page's next animation frame callback; if it ends
  // there, the runtime takes its exit as a normal end.
  web_wait_refresh__deps: ['$callUserCallback'],
  web_wait_refresh: function () {
    Asyncify.handleSleep(function (wakeUp) {
      introPage.waitRefresh(function () {
        callUserCallback(wakeUp);
      });
    });
  },

  web_next_key: function () {
    return introPage.nextKey();
  },

  web_standard_output: function (text, length) {
    introPage.standardOutput(HEAPU8.subarray(text, text + length));
  },

  web_ended: function (status) {
    introPage.ended(status);
  },
});
