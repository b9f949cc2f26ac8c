// Runs before the game's program starts in the page: turns the query string
// into the game's command line, sends its output to the console, and keeps
// the data folder in the browser's IndexedDB.

// ?autoplay=1&level=3&seed=1&trace=1: the options a tester needs. Flags take 1 or 0.
Module['arguments'] = (function () {
  var DATA = '/data';
  var valued = ['level', 'seed', 'challenge', 'taps', 'scene', 'now', 'frames'];
  var flags = ['autoplay'];
  var args = ['--assets', '/assets', '--data-dir', DATA];
  var query = new URLSearchParams(typeof location !== 'undefined' ? location.search : '');
  query.forEach(function (value, key) {
    if (key === 'trace') {
      if (value !== '0') args.push('--trace', '/dev/stdout');  // each event a console line
    } else if (flags.indexOf(key) >= 0) {
      if (value !== '0' && value !== 'false') args.push('--' + key);
    } else if (valued.indexOf(key) >= 0) {
      args.push('--' + key, value);
    } else {
      console.warn('Tower Breaker: query option "' + key + '" is not one the page takes; ignored');
    }
  });
  return args;
})();

Module['print'] = function (text) { console.log(text); };
Module['printErr'] = function (text) { console.warn(text); };

// The settings store and the log live in /data, an IndexedDB-backed folder. It is read before
// the program starts, and written back after each save the game makes.
//
// One page at a time owns the data: a second page of the game (another tab) waits until the
// first one closes, then reads what that one saved. Two pages each writing their own copy
// would make the last to save overwrite the other's progress.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('tb-data');
  var load = function () {
    FS.syncfs(true, function (err) {
      if (err) console.warn('Tower Breaker: saved data could not be read (' + err + '); starting fresh');
      removeRunDependency('tb-data');
    });
  };
  var locks = typeof navigator !== 'undefined' && navigator.locks;
  if (!locks) {
    load();
    return;
  }
  var holdForever = function () { return new Promise(function () {}); };
  locks.request('towerbreaker-data', { ifAvailable: true }, function (lock) {
    if (lock) {
      load();
      return holdForever();
    }
    console.log('Tower Breaker: open in another tab; waiting for it to close');
    if (Module.showMessage) Module.showMessage('Tower Breaker is open in another tab. It continues here once that tab is closed.');
    locks.request('towerbreaker-data', function () {
      console.log('Tower Breaker: the other tab closed; starting');
      if (Module.setStatus) Module.setStatus('Loading…');
      document.getElementById && document.getElementById('status-fill') &&
        (document.getElementById('status-fill').parentNode.style.display = '');
      load();
      return holdForever();
    });
  });
});

// Copies /data to IndexedDB; a save that comes while one is being written is written after it.
(function () {
  var writing = false;
  var again = false;
  Module['persistData'] = function () {
    if (writing) {
      again = true;
      return;
    }
    writing = true;
    FS.syncfs(false, function (err) {
      writing = false;
      if (err) console.warn('Tower Breaker: saving to the browser failed: ' + err);
      else console.log('Tower Breaker: data saved');
      if (again) {
        again = false;
        Module['persistData']();
      }
    });
  };
})();
