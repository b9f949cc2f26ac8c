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

// The data folder /data (the settings store) is kept in the browser's IndexedDB: read before the
// program starts, and written back each time the game saves. A page being closed or reloaded
// gets no time to finish an IndexedDB write, so the save the game makes as it is left is also
// written to localStorage, synchronously; the next start applies that copy over the database's
// and moves it into the database.
//
// One page at a time owns the data: a second page of the game (another tab) waits until the
// first one closes, then reads what that one saved. Two pages each writing their own copy
// would make the last to save overwrite the other's progress.
var TB_DB = 'towerbreaker';
var TB_FILES = 'files';
// Only the store itself is kept: the log and SQLite's transient journal are not.
var tbKept = function (name) { return !/\.log$|-journal$/.test(name); };
var TB_LEFT = 'towerbreaker-left:';  // localStorage keys of the copy made as the page was left

var tbKeptFiles = function () {
  return FS.readdir('/data').filter(function (name) {
    return name !== '.' && name !== '..' && tbKept(name) && FS.isFile(FS.stat('/data/' + name).mode);
  });
};
var tbToBase64 = function (bytes) {
  var text = '';
  for (var i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
};
var tbFromBase64 = function (text) {
  var raw = atob(text);
  var bytes = new Uint8Array(raw.length);
  for (var i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
};
// Applies the copy made as the page was last left; true when there was one.
var tbApplyLeftCopy = function () {
  var found = false;
  try {
    for (var i = localStorage.length - 1; i >= 0; i--) {
      var key = localStorage.key(i);
      if (key.indexOf(TB_LEFT) !== 0) continue;
      var name = key.slice(TB_LEFT.length);
      if (tbKept(name) && name.indexOf('/') < 0) FS.writeFile('/data/' + name, tbFromBase64(localStorage.getItem(key)));
      found = true;
    }
  } catch (e) {
    console.warn('Tower Breaker: the copy saved as the page was left cannot be read (' + e + ')');
  }
  return found;
};
var tbDropLeftCopy = function () {
  try {
    for (var i = localStorage.length - 1; i >= 0; i--) {
      var key = localStorage.key(i);
      if (key.indexOf(TB_LEFT) === 0) localStorage.removeItem(key);
    }
  } catch (e) { /* storage disabled: there is no copy either */ }
};

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/data');
  addRunDependency('tb-data');
  var started = false;
  var start = function () {
    if (started) return;
    started = true;
    removeRunDependency('tb-data');
  };
  var load = function () {
    if (typeof indexedDB === 'undefined') return start();
    var open = indexedDB.open(TB_DB, 1);
    open.onupgradeneeded = function () { open.result.createObjectStore(TB_FILES); };
    open.onerror = function () {
      console.warn('Tower Breaker: the browser\'s storage cannot be opened (' + open.error + '); nothing will be kept');
      start();
    };
    open.onsuccess = function () {
      var db = open.result;
      Module['tbDb'] = db;
      var store = db.transaction(TB_FILES, 'readonly').objectStore(TB_FILES);
      var cursor = store.openCursor();
      cursor.onsuccess = function () {
        var c = cursor.result;
        if (!c) {
          // Newer than the database's: the database's write was cut short by the page closing.
          if (tbApplyLeftCopy()) Module['persistData'](tbDropLeftCopy);
          return start();
        }
        if (typeof c.key === 'string' && tbKept(c.key) && c.value instanceof Uint8Array)
          FS.writeFile('/data/' + c.key, c.value);
        c.continue();
      };
      cursor.onerror = function () {
        console.warn('Tower Breaker: saved data could not be read (' + cursor.error + ')');
        start();
      };
    };
  };
  var locks = typeof navigator !== 'undefined' && navigator.locks;
  if (!locks) return load();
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
      load();
      return holdForever();
    });
  });
});

// Writes every kept file of /data to IndexedDB in one transaction; then() runs once it is stored.
Module['persistData'] = function (then) {
  var db = Module['tbDb'];
  if (!db) return;
  try {
    var tx = db.transaction(TB_FILES, 'readwrite');
    var store = tx.objectStore(TB_FILES);
    tbKeptFiles().forEach(function (name) {
      store.put(FS.readFile('/data/' + name), name);  // a copy, not a view of the wasm memory
    });
    tx.oncomplete = function () {
      console.log('Tower Breaker: data saved');
      if (then) then();
    };
    tx.onerror = function () { console.warn('Tower Breaker: saving to the browser failed: ' + tx.error); };
  } catch (e) {
    console.warn('Tower Breaker: saving to the browser failed: ' + e);
  }
};

// The page is being left, right after the game's own save: a synchronous copy that survives it.
Module['persistOnLeave'] = function () {
  if (!Module['tbDb']) return;  // never loaded: nothing of ours to keep
  try {
    tbKeptFiles().forEach(function (name) {
      localStorage.setItem(TB_LEFT + name, tbToBase64(FS.readFile('/data/' + name)));
    });
  } catch (e) {
    console.warn('Tower Breaker: the last save could not be kept (' + e + ')');
  }
};
