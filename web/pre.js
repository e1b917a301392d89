// Runs before the game's main(): saved progress lives in IndexedDB.
//
// SDL keeps the game's preferences under /libsdl/<org>/<app>/. That folder is an IDBFS mount,
// read back from IndexedDB before main() starts, and written out after every change: the
// store replaces its file by renaming a finished temporary over it, and each sync commits
// all changed files in one IndexedDB transaction, so a reload or a closed tab finds either
// the old store or the new one, never a torn one. Syncs run one at a time; a change made
// while one is running is written by the next.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  var mount = '/libsdl';
  FS.mkdir(mount);
  FS.mount(IDBFS, {}, mount);

  var syncing = false, again = false, queued = false, waiting = [];
  var sync = function() {
    if (syncing) { again = true; return; }
    syncing = true;
    again = false;
    FS.syncfs(false, function(err) {
      syncing = false;
      if (err) console.error('skyfront: saving progress failed: ' + err);
      else Module['prefsSaved'] = (Module['prefsSaved'] || 0) + 1;
      if (again) sync();
      else if (!queued) waiting.splice(0).forEach(function(done) { done(); });
    });
  };
  // Calls `done` once every change made so far is in IndexedDB (the page reloads only then).
  Module['whenSaved'] = function(done) {
    if (!syncing && !queued && !again) done();
    else waiting.push(done);
  };
  var changed = function(path) {
    if (typeof path != 'string' || path.indexOf(mount + '/') != 0 || queued) return;
    // After the frame that wrote it: every write of one frame goes in one sync.
    queued = true;
    setTimeout(function() { queued = false; sync(); }, 0);
  };
  var rename = FS.rename;
  FS.rename = function(from, to) { var r = rename(from, to); changed(to); return r; };
  var close = FS.close;
  FS.close = function(stream) {
    var path = stream && stream.path, writing = stream && (stream.flags & 3) != 0;  // O_WRONLY | O_RDWR
    var r = close(stream);
    if (writing) changed(path);
    return r;
  };
  var unlink = FS.unlink;
  FS.unlink = function(path) { var r = unlink(path); changed(path); return r; };
  Module['syncPrefs'] = sync;
  // A phone may drop a hidden tab without warning: flush anything still pending.
  var flush = function() { if (queued || again) sync(); };
  document.addEventListener('visibilitychange', function() { if (document.visibilityState == 'hidden') flush(); });
  window.addEventListener('pagehide', flush);

  // Browsers hold sound until the player touches the page. SDL resumes its audio context on
  // touchstart, which is not a gesture that may start sound; a finger lifted (or a click or
  // a key) is, so the context is resumed there too.
  var resumeAudio = function() {
    var sdl = Module['SDL2'];
    if (sdl && sdl.audioContext && sdl.audioContext.state == 'suspended') sdl.audioContext.resume();
  };
  ['touchend', 'pointerup', 'click', 'keydown'].forEach(function(type) {
    document.addEventListener(type, resumeAudio, true);
  });

  // Read back before main() starts; no write goes out until it is in.
  addRunDependency('skyfront-prefs');
  syncing = true;
  FS.syncfs(true, function(err) {
    syncing = false;
    if (err) console.error('skyfront: reading saved progress failed: ' + err);
    removeRunDependency('skyfront-prefs');
    if (again) sync();
    else waiting.splice(0).forEach(function(done) { done(); });
  });
});
