// The page around the game: the arguments from the address, the save's storage (IndexedDB,
// loaded before the game starts), the loading indication, the back navigation, dialogs, the
// sound's unlock on the first touch, the offline copy (sw.js), and the small hook tests read the
// game through (window.zestoria).
(function () {
  'use strict';

  var canvas = document.getElementById('canvas');
  var loading = document.getElementById('loading');
  var fill = document.getElementById('loading-fill');
  var statusLine = document.getElementById('loading-status');
  var noticeBox = document.getElementById('notice');
  var box = document.getElementById('box');

  // --- arguments: ?seed=N gives the game's random seed (tests replay a seeded game) ---
  var params = new URLSearchParams(location.search);
  var args = ['--resources', '/resources', '--data-dir', '/save'];
  var seed = params.get('seed');
  if (seed !== null && /^[0-9]{1,19}$/.test(seed)) args.push('--seed', seed);

  var noticeGiven = false;
  function notice(text) {
    if (noticeGiven) return;
    noticeGiven = true;
    noticeBox.textContent = text;
    noticeBox.hidden = false;
    setTimeout(function () { noticeBox.hidden = true; }, 8000);
  }

  // --- the save: /save lives in IndexedDB, loaded here before the game starts. The game syncs
  // it back after every committed transaction and when the page is hidden or left;
  // window.zestoriaSynced settles when the last sync started has finished.
  var store = { usable: false, running: false, again: false, started: 0, synced: 0, failures: 0 };
  store.onFailure = function (err) {
    console.warn('zestoria: saving to the browser storage failed:', err);
    notice('Your progress could not be saved: the browser\u2019s storage is full or unavailable.');
  };
  window.zestoriaSynced = Promise.resolve(true);

  function mountSave() {
    var idb = null;
    try { idb = window.indexedDB; } catch (e) { /* a browser that refuses storage here */ }
    if (!idb) {
      console.warn('zestoria: this browser gives the page no IndexedDB');
      return;  // the game runs on memory and says so once
    }
    try {
      FS.mkdir('/save');
      FS.mount(IDBFS, {}, '/save');
    } catch (e) {
      console.warn('zestoria: no browser storage:', e);
      return;  // the game runs on memory and says so once
    }
    addRunDependency('zestoria-save');
    FS.syncfs(true, function (err) {
      if (err) console.warn('zestoria: the browser storage cannot be read:', err);
      else store.usable = true;
      removeRunDependency('zestoria-save');
    });
  }

  // --- back navigation: one entry of our own catches the browser's back, which the game
  // takes as its back key; the game leaving (back on the bare map) lets it go on. The entry
  // is added on the first interaction (browsers skip entries added without one).
  var leaving = false;
  var entryAdded = false;
  function addEntry() {
    if (entryAdded || leaving) return;
    entryAdded = true;
    history.pushState({ zestoria: 'game' }, '');
  }
  window.addEventListener('popstate', function () {
    if (leaving) return;
    entryAdded = false;
    addEntry();
    if (Module._zestoria_web_back) Module._zestoria_web_back();
  });

  // --- sound: browsers start audio only from a user gesture (touchstart does not count) ---
  function unlockAudio() {
    var sdl = Module.SDL2;
    var ctx = sdl && sdl.audioContext;
    if (ctx && ctx.state === 'suspended' && ctx.resume) ctx.resume();
  }

  function firstInteraction() {
    addEntry();
    unlockAudio();
    canvas.focus({ preventScroll: true });
  }
  ['touchend', 'pointerup', 'mousedown', 'keydown'].forEach(function (type) {
    window.addEventListener(type, firstInteraction, { capture: true, passive: true });
  });

  // --- gestures never act on the page: no scroll, zoom, pull-to-refresh or context menu ---
  function stop(e) { if (e.cancelable) e.preventDefault(); }
  ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function (type) {
    canvas.addEventListener(type, stop, { passive: false });
  });
  document.addEventListener('touchmove', stop, { passive: false });
  document.addEventListener('gesturestart', stop, { passive: false });
  document.addEventListener('dblclick', stop, { passive: false });
  document.addEventListener('wheel', function (e) { if (e.ctrlKey) stop(e); }, { passive: false });
  canvas.addEventListener('contextmenu', stop);

  // --- dialogs: the game's message boxes and the rate prompt ---
  var dialogs = [];
  function showNextDialog() {
    if (box.open || !dialogs.length) return;
    var d = dialogs[0];
    box.querySelector('h2').textContent = d.title;
    box.querySelector('p').textContent = d.message;
    var row = box.querySelector('.buttons');
    row.textContent = '';
    var labels = d.buttons.length ? d.buttons : ['OK'];
    labels.forEach(function (label, i) {
      var b = document.createElement('button');
      b.type = 'button';
      b.textContent = label;
      if (i > 0) b.className = 'secondary';
      b.addEventListener('click', function () { answer(i + 1); });
      row.appendChild(b);
    });
    box.showModal();
    row.firstChild.focus();
  }
  function answer(choice) {
    var d = dialogs.shift();
    if (box.open) box.close();
    if (d && Module._zestoria_web_dialog_choice) Module._zestoria_web_dialog_choice(d.id, choice);
    canvas.focus({ preventScroll: true });
    showNextDialog();
  }
  box.addEventListener('cancel', function (e) {
    e.preventDefault();
    var d = dialogs[0];
    if (d) answer(d.escapeChoice > 0 ? d.escapeChoice : Math.max(d.buttons.length, 1));
  });
  // Keys pressed in a dialog are the dialog's, not the game's (Escape is not the back key).
  box.addEventListener('keydown', function (e) {
    e.stopPropagation();
    if (e.key === 'Escape') {
      e.preventDefault();
      box.dispatchEvent(new Event('cancel', { cancelable: true }));
    }
  });

  var page = {
    dialog: function (id, title, message, buttons, escapeChoice) {
      if (typeof box.showModal !== 'function') return false;
      dialogs.push({ id: id, title: title, message: message, buttons: buttons, escapeChoice: escapeChoice });
      showNextDialog();
      return true;
    },
    // The game is done (back on the bare map): save, then go on back. A page with nothing to
    // go back to stays where it is, on the map.
    leave: function () {
      if (leaving) return;
      leaving = true;
      window.zestoriaSynced.then(function () {
        history.go(entryAdded ? -2 : -1);
        setTimeout(function () {
          leaving = false;
          entryAdded = false;
          addEntry();
        }, 1500);
      });
    },
    firstFrameMs: null,
    storage: store,
  };

  // --- loading ---
  function setStatus(text) {
    var m = /\(([0-9]+)\/([0-9]+)\)/.exec(text || '');
    if (m && +m[2] > 0) {
      fill.classList.remove('busy');
      fill.style.width = Math.round(100 * +m[1] / +m[2]) + '%';
      statusLine.textContent = 'Loading\u2026 ' + Math.round(+m[1] / 1048576) + ' / ' +
        Math.round(+m[2] / 1048576) + ' MB';
    } else if (text) {
      statusLine.textContent = text.replace(/\.\.\./g, '\u2026');
    }
  }

  var Module = window.Module = {
    arguments: args,
    canvas: canvas,
    preRun: [mountSave],
    zestoriaStore: store,
    zestoriaPage: page,
    setStatus: setStatus,
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); },
    zestoriaFirstFrame: function () {
      page.firstFrameMs = performance.now();
      loading.classList.add('gone');
      setTimeout(function () { loading.hidden = true; }, 300);
      resolveReady();
    },
    onAbort: function (what) {
      loading.hidden = false;
      loading.classList.remove('gone');
      statusLine.textContent = 'The game could not start (' + what + '). Reload the page to try again.';
    },
  };

  window.addEventListener('error', function (e) {
    if (loading.hidden) return;
    statusLine.textContent = 'The game could not start: ' + (e.message || 'an error');
  });

  // --- the hook for tests: the driver's state (and state player, node, locate) and where a
  // design point is on the page ---
  var resolveReady;
  var ready = new Promise(function (resolve) { resolveReady = resolve; });
  function command(line) {
    if (!Module._zestoria_web_command) return { error: 'the game is not running' };
    var out = JSON.parse(Module.ccall('zestoria_web_command', 'string', ['string'], [line]));
    // page and where answer from the canvas's corner; the page's own coordinates are wanted.
    if (/^\s*(page|where)\s/.test(line) && typeof out.x === 'number') {
      var r = canvas.getBoundingClientRect();
      out.x += r.left;
      out.y += r.top;
    }
    return out;
  }
  // --- the offline copy: sw.js keeps this build's files in the cache named by its id; a newer
  // build installs beside it and is taken when the page next starts ---
  var buildId = window.zestoriaBuildId || 'unknown';
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js').catch(function (err) {
      console.warn('zestoria: no offline copy:', err);
    });
  }
  // The worker's state for tests: the build this page runs, the caches, the workers' states.
  function worker() {
    if (!('serviceWorker' in navigator)) return Promise.resolve({ buildId: buildId, supported: false });
    return Promise.all([navigator.serviceWorker.getRegistration(), caches.keys()]).then(function (r) {
      var reg = r[0];
      var state = function (w) { return w ? w.state : null; };
      return {
        buildId: buildId,
        supported: true,
        controlled: !!navigator.serviceWorker.controller,
        active: state(reg && reg.active),
        installing: state(reg && reg.installing),
        waiting: state(reg && reg.waiting),
        caches: r[1],
      };
    });
  }

  window.zestoria = {
    buildId: buildId,
    worker: worker,
    ready: ready,
    command: command,
    state: function () { return command('state'); },
    player: function () { return command('state player'); },
    toPage: function (x, y) { return command('page ' + x + ' ' + y); },
    synced: function () { return window.zestoriaSynced; },
    page: page,
  };
})();
