// The page's side of the game: the address's flags become the command line's, the data folder lives
// in IndexedDB, and what the game writes durably is flushed there at once and when the page goes.
(function() {
  var DATA = '/persist';

  // "?seed=7&autoplay&start-level=5" is "--seed 7 --autoplay --start-level 5".
  // The data folder is in IndexedDB, and the configuration and order server is the page's own
  // origin (tilewright-server --web), unless the address says otherwise.
  // SDL's own settings may be given the same way, by their environment names
  // ("?SDL_RENDER_DRIVER=software" draws with the desktop's headless renderer instead of WebGL).
  var args = [];
  var given = {};
  var environment = {};
  new URLSearchParams(location.search).forEach(function(value, key) {
    if (/^SDL_[A-Z0-9_]+$/.test(key)) {
      environment[key] = value;
      return;
    }
    given[key] = true;
    args.push('--' + key);
    if (value !== '') args.push(value);
  });
  if (!given['data-dir']) args.push('--data-dir', DATA + '/tilewright');
  if (!given['api-url'] && /^https?:$/.test(location.protocol)) args.push('--api-url', location.origin);
  Module['arguments'] = args;

  // How many frames ran and how long the last ones took, in milliseconds, for tests and measurements.
  Module['twFrameMs'] = [];
  Module['twFrames'] = 0;
  Module['preMainLoop'] = function() { Module['twFrameStart'] = performance.now(); };
  Module['postMainLoop'] = function() {
    var times = Module['twFrameMs'];
    times.push(performance.now() - Module['twFrameStart']);
    Module['twFrames']++;
    if (times.length > 600) times.shift();
  };

  // One flush at a time, started once the running frame is over (a record file is synced before
  // it is renamed into place: the folder is only whole between frames). Writes during a flush are
  // flushed by another right after it; a flush that met a file removed under it is tried again.
  var flushing = false, queued = false, again = false, failures = 0;
  Module['twFlushes'] = 0;
  function flush() {
    if (flushing) {
      again = true;
      return;
    }
    if (queued) return;
    queued = true;
    setTimeout(function() {
      queued = false;
      flushing = true;
      FS.syncfs(false, function(err) {
        flushing = false;
        if (err && ++failures <= 3) again = true;
        else if (err) console.error('tilewright: cannot save the data folder: ' + err);
        if (!err) failures = 0;
        if (again) {
          again = false;
          flush();
        } else {
          Module['twFlushes']++;
        }
      });
    }, 0);
  }
  Module['twFlush'] = flush;
  // Nothing left to write to IndexedDB (tests wait for this before a reload).
  Module['twSaved'] = function() { return !flushing && !queued && !again; };
  addEventListener('pagehide', flush);
  document.addEventListener('visibilitychange', function() {
    if (document.visibilityState === 'hidden') flush();
  });

  Module['preRun'] = (Module['preRun'] || []).concat(function() {
    for (var name in environment) ENV[name] = environment[name];
    FS.mkdir(DATA);
    FS.mount(IDBFS, {}, DATA);
    addRunDependency('tw-data-folder');
    FS.syncfs(true, function(err) {
      if (err) console.error('tilewright: cannot read the saved data folder: ' + err);
      removeRunDependency('tw-data-folder');
    });
  });
})();
