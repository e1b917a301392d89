// JavaScript the game's wasm calls into, linked with --js-library.
mergeInto(LibraryManager.library, {
  // SDL2 built outside emscripten's ports calls these two helpers, which the port would
  // have asked for; listing them here pulls them into the build.
  skyfront_sdl_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  skyfront_sdl_helpers: function() {},

  // The drawing buffer is the canvas's CSS size times this. Phones report 3 or more, which
  // makes the GPU fill nine times the pixels of the CSS size for little visible gain: the
  // game caps it at 2 (SDL reads it when it sizes the canvas and on every resize).
  emscripten_get_device_pixel_ratio__sig: 'd',
  emscripten_get_device_pixel_ratio: function() {
    var ratio = (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
    var cap = Module['maxPixelRatio'] || 2;
    return Math.min(ratio, cap);
  },

  // The time of the display frame being drawn, in milliseconds: inside an animation frame
  // the document timeline holds the frame's own time (the one requestAnimationFrame hands
  // its callbacks), which steps with the display; performance.now() would add however late
  // the browser got round to the game.
  skyfront_display_time__sig: 'd',
  skyfront_display_time: function() {
    var t = typeof document != 'undefined' && document.timeline ? document.timeline.currentTime : null;
    return typeof t == 'number' ? t : performance.now();
  },

  // Tells the page the game is up (the loading screen goes) and how a run ended.
  skyfront_first_frame: function() {
    if (Module['onFirstFrame']) Module['onFirstFrame']();
  },
  skyfront_game_ended: function(code) {
    if (Module['onGameEnd']) Module['onGameEnd'](code);
  },
});
