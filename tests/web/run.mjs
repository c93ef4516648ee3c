#!/usr/bin/env node
// The browser tests of the web build, in headless Chromium (the system's, driven through
// playwright-core), against the site the web build wrote, with the native headless game as the
// reference:
//   phone    390 x 844 CSS pixels, device scale 3, touch: the map appears, the daily gift is
//            claimed by touch, level 1 opens from its button, a swap made with touch events
//            costs one move, the level is won by touch, and once the page reports its sync done
//            the page is closed and opened again: level 2 is unlocked
//   desktop  1280 x 800, the mouse: the same flow
//   same     426 x 568 at device scale 2 (the native 852 x 1136 frame): a seeded level played
//            with the same moves ends with the same board and score as the native game, and
//            the pictures of the map and of level 1 match the native screenshots
//   config   the configuration server on another origin: its reply's YRK header (exposed to
//            the page through CORS) gives the day's free coins
//   nostore  a browser without IndexedDB: the game runs and says once that progress is not kept
//   offline  once the worker has cached the build, a reload with the network cut starts the game
//            from the cache, and level 1 opens and takes a swap
//   update   build A served and loaded, the server switched to build B (the same site with
//            another build id): after two reloads the page runs B, and only B's cache is left
//
//   node tests/web/run.mjs --site build-web/site --native build/zestoria [--only NAME[,NAME]]
//        [--keep DIR] (screenshots kept there)   CHROMIUM=path (default: command -v chromium)
import { chromium } from 'playwright-core';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

// --- options ---
const opts = { site: 'build-web/site', native: 'build/zestoria', only: null, keep: null, seed: 7 };
for (let i = 2; i < process.argv.length; ++i) {
  const a = process.argv[i];
  const next = () => process.argv[++i];
  if (a === '--site') opts.site = next();
  else if (a === '--native') opts.native = next();
  else if (a === '--only') opts.only = next().split(',');
  else if (a === '--keep') opts.keep = next();
  else if (a === '--seed') opts.seed = Number(next());
  else { console.error(`run.mjs: unknown option ${a}`); process.exit(2); }
}
function which(name) {
  try { return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim(); } catch { return ''; }
}
const browserPath = process.env.CHROMIUM || which('chromium');
if (!browserPath) { console.error('run.mjs: no Chromium (set CHROMIUM or install chromium)'); process.exit(2); }
for (const f of ['index.html', 'zestoria.js', 'zestoria.wasm', 'zestoria.data']) {
  if (!fs.existsSync(path.join(opts.site, f))) {
    console.error(`run.mjs: ${path.join(opts.site, f)} is missing (make web)`);
    process.exit(2);
  }
}
if (!fs.existsSync(opts.native)) { console.error(`run.mjs: no native game at ${opts.native}`); process.exit(2); }
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zestoria-web-'));
const keepDir = opts.keep || work;
fs.mkdirSync(keepDir, { recursive: true });

// The picture tolerance: the browser's rasteriser (WebGL on SwiftShader) and the native software
// renderer blend and filter a little differently, and the map's decorations move, so pixels may
// differ by a few levels and a few may differ more: the mean difference over all channels must
// stay under kMeanTolerance (of 255), and under kFarShare of the pixels may differ by more than
// kFarLevel in some channel.
const kMeanTolerance = 6;
const kFarLevel = 64;
const kFarShare = 0.04;

// Board geometry: cells of 69 points, 6 in from the board picture's corner.
const kCell = 69, kMargin = 6;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- the site, served from 127.0.0.1 ---
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.css': 'text/css', '.png': 'image/png', '.json': 'application/json', '.webmanifest': 'application/manifest+json' };
function serve(dir) {
  let root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    let file = path.join(root, decodeURIComponent(url.pathname));
    if (!file.startsWith(root)) { res.writeHead(403).end(); return; }
    if (url.pathname.endsWith('/')) file = path.join(file, 'index.html');
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404).end('not found'); return; }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store' });
      res.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () =>
    resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close(),
      setRoot: (d) => { root = path.resolve(d); } })));
}

// --- the native headless game, one driver command at a time ---
class Native {
  constructor(seed) {
    this.dir = fs.mkdtempSync(path.join(work, 'native-'));
    this.proc = spawn(opts.native, ['--headless', '--script', '-', '--data-dir', this.dir, '--seed', String(seed)],
      { stdio: ['pipe', 'pipe', 'ignore'] });
    this.buf = '';
    this.waiting = [];
    this.proc.stdout.on('data', (d) => {
      this.buf += d;
      let i;
      while ((i = this.buf.indexOf('\n')) >= 0) {
        const line = this.buf.slice(0, i);
        this.buf = this.buf.slice(i + 1);
        const w = this.waiting.shift();
        if (w) w(JSON.parse(line));
      }
    });
  }
  send(line) {
    return new Promise((resolve) => { this.waiting.push(resolve); this.proc.stdin.write(line + '\n'); });
  }
  async ok(line) {
    const r = await this.send(line);
    if (r.error) throw new Error(`native ${line}: ${r.error}`);
    return r;
  }
  async close() { await this.send('quit'); this.proc.stdin.end(); }
}

// --- the page ---
const hook = (page, line) => page.evaluate((l) => window.zestoria.command(l), line);
async function ok(page, line) {
  const r = await hook(page, line);
  if (r.error) throw new Error(`page ${line}: ${r.error}`);
  return r;
}
async function until(what, probe, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    last = await probe();
    if (last) return last;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}
const dialogOpen = (state, tag) => (state.dialogs || []).some((d) => d.tag === tag && d.phase === 'open');

// The finger: touch events through the browser's input (CDP), or the mouse.
class Finger {
  constructor(page, cdp, touch) { this.page = page; this.cdp = cdp; this.touch = touch; }
  async down(p) {
    if (this.touch) await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: p.x, y: p.y, id: 1 }] });
    else { await this.page.mouse.move(p.x, p.y); await this.page.mouse.down(); }
  }
  async move(p) {
    if (this.touch) await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: p.x, y: p.y, id: 1 }] });
    else await this.page.mouse.move(p.x, p.y);
  }
  async up() {
    if (this.touch) await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    else await this.page.mouse.up();
  }
  async tap(p) { await this.down(p); await sleep(60); await this.up(); }
  async slide(a, b) {
    await this.down(a);
    await sleep(40);
    for (let i = 1; i <= 4; ++i) {
      await this.move({ x: a.x + (b.x - a.x) * i / 4, y: a.y + (b.y - a.y) * i / 4 });
      await sleep(20);
    }
    await this.up();
  }
}

async function openGame(context, base, seed) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const started = Date.now();
  await page.goto(`${base}?seed=${seed}`);
  await page.waitForFunction(() => window.zestoria && window.zestoria.page.firstFrameMs !== null, null, { timeout: 90000 });
  const firstFrameMs = await page.evaluate(() => window.zestoria.page.firstFrameMs);
  await until('the map', async () => (await hook(page, 'state player')).screen === 'MapScene', 60000);
  if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
  return { page, errors, firstFrameMs, loadMs: Date.now() - started };
}
const designToPage = (page, x, y) => ok(page, `page ${x} ${y}`);
const cellOnPage = (page, c, r) => ok(page, `where 110/ClipNode ${kMargin + (c + 0.5) * kCell} ${kMargin + (r + 0.5) * kCell}`);
// Level N's button on the map (a point in its upper part: on a narrow phone the bottom bar hides
// the lower part of level 1's button, as the player sees it).
async function levelButtonOnPage(page, n) {
  const centre = await ok(page, `where 100/GuardedMenu/${n}`);
  const top = await ok(page, `where 100/GuardedMenu/${n} 0 0`);
  // (0, 0) is the bottom left corner; the centre's height above it is half the button.
  return { x: centre.x, y: centre.y - (top.y - centre.y) * 0.8 };
}
async function nodeOnPage(page, nodePath) {
  const n = await ok(page, `node ${nodePath}`);
  return designToPage(page, n.world[0], n.world[1]);
}

// The board waits for the player: unlocked, in play, no result dialog.
async function boardIdle(page, timeoutMs = 30000) {
  return until('the board to rest', async () => {
    const s = await hook(page, 'state player');
    if (!s.board) return null;
    return !s.board.isLocked && s.board.gameState === 0 ? s : null;
  }, timeoutMs);
}

// Of the moves the board accepts, the one clearing most goal pieces (then most pieces).
function bestMove(moves, state) {
  const kinds = new Set((state.play.goals || []).filter((g) => g.collected < g.required).map((g) => g.type));
  const w = state.board.width;
  const kindAt = (c, r) => {
    const ch = state.board.cells[7 * (c + r * w) + 2];
    return ch === '-' ? -1 : parseInt(ch, 36);
  };
  let best = null, bestScore = -1;
  for (const m of moves) {
    const score = m.clears.filter(([c, r]) => kinds.has(kindAt(c, r))).length * 10 + m.clears.length + m.specials.length * 5;
    if (score > bestScore) { best = m; bestScore = score; }
  }
  return best;
}

async function pressOnPage(page, finger, what, probe) {
  const p = await probe();
  await finger.tap(p);
  return p;
}

// The page hidden (the phone's home button) is the background: the level pauses; shown again,
// the page's back navigation is the back key and closes the pause dialog.
async function backgroundAndBack(page, log) {
  await boardIdle(page);
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await setHidden(false);
  await until('the pause dialog', async () => dialogOpen(await hook(page, 'state'), 106), 10000);
  await page.evaluate(() => history.back());
  await until('the pause dialog to close', async () => {
    const st = await hook(page, 'state');
    return !(st.dialogs || []).some((d) => d.tag === 106) ? st : null;
  }, 10000);
  log('hidden and shown: the level paused; the back navigation closed the pause dialog');
}


// The widest board among the level files: the most columns holding a tile, and its size.
function widestBoard() {
  const dir = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../levels');
  let best = null;
  for (const f of fs.readdirSync(dir).filter((n) => /^level\d{3}\.txt$/.test(n)).sort()) {
    const level = JSON.parse(fs.readFileSync(path.join(dir, f), 'utf8'));
    const used = [];
    for (const row of level.tile_bg) row.forEach((t, c) => { if (t) used.push(c); });
    const span = used.length ? Math.max(...used) - Math.min(...used) + 1 : 0;
    if (!best || span > best.span) best = { file: f, span, width: level.boxWidth, height: level.boxHeight };
  }
  return best;
}

// On a tall phone the whole design width shows: every cell of the widest board is inside the
// canvas. The open level's cells give the board's layout (centred across, its middle at a
// height that does not depend on its size), which places the widest board's corners.
async function widestBoardInside(page, state, log) {
  const widest = widestBoard();
  const w = state.board.width, h = state.board.height;
  const corner = await ok(page, `where 110/ClipNode ${kMargin} ${kMargin}`);
  const far = await ok(page, `where 110/ClipNode ${kMargin + w * kCell} ${kMargin + h * kCell}`);
  const [x0, y0] = corner.world, [x1, y1] = far.world;
  if (Math.abs(x0 + x1 - 852) > 1.5) throw new Error(`the board is not centred across: ${x0}..${x1}`);
  const mid = (y0 + y1) / 2;
  const wx0 = 426 - widest.width * kCell / 2, wx1 = 426 + widest.width * kCell / 2;
  const wy0 = mid - widest.height * kCell / 2, wy1 = mid + widest.height * kCell / 2;
  const box = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  });
  let outside = 0;
  for (let c = 0; c <= widest.width; ++c)
    for (let r = 0; r <= widest.height; ++r) {
      const p = await designToPage(page, wx0 + c * kCell, wy0 + r * kCell);
      if (p.x < box.left - 0.5 || p.x > box.right + 0.5 || p.y < box.top - 0.5 || p.y > box.bottom + 0.5) ++outside;
    }
  if (outside) throw new Error(`${outside} cell corners of ${widest.file} (${widest.width}x${widest.height}) fall outside the canvas`);
  const left = await designToPage(page, wx0, wy0), right = await designToPage(page, wx1, wy1);
  log(`the widest board (${widest.file}, ${widest.width}x${widest.height}) fits: ${left.x.toFixed(1)}..${right.x.toFixed(1)} of ${box.left}..${box.right} CSS px`);
}

// --- the flow: map, gift, level 1, a swap costs one move, the win, the save survives ---
async function flow(browser, base, name, contextOptions, touch, reference) {
  const log = (m) => console.log(`[${name}] ${m}`);
  const context = await browser.newContext(contextOptions);
  try {
    let { page, firstFrameMs, loadMs } = await openGame(context, base, opts.seed);
    log(`map shown (first frame ${firstFrameMs.toFixed(0)} ms after navigation, map after ${loadMs} ms)`);
    const cdp = touch ? await context.newCDPSession(page) : null;
    let finger = new Finger(page, cdp, touch);
    await page.screenshot({ path: path.join(keepDir, `${name}-map.png`) });

    // The daily gift, claimed by touch.
    let state = await until('the daily gift panel', async () => {
      const s = await hook(page, 'state');
      return dialogOpen(s, 107) ? s : null;
    });
    const coinsBefore = state.data.coins.inventory;
    const audio = () => page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));
    // A phone's browser keeps the audio context suspended until a gesture; headless Chromium
    // does not, so the test suspends it as such a browser would.
    const audioBefore = await page.evaluate(async () => {
      const ctx = Module.SDL2 && Module.SDL2.audioContext;
      if (!ctx) return 'none';
      await ctx.suspend();
      return ctx.state;
    });
    await sleep(300);
    await finger.tap(await nodeOnPage(page, '100/107/2/1'));
    // Sound starts with the first touch or click (browsers allow audio only from a gesture).
    const audioAfter = await until('the sound to start', async () => ((await audio()) === 'running' ? 'running' : null), 5000)
      .catch(async () => audio());
    if (audioBefore !== 'suspended' || audioAfter !== 'running')
      throw new Error(`the audio context was ${audioBefore} before the first ${touch ? 'touch' : 'click'} and ${audioAfter} after it`);
    log(`sound: ${audioBefore} before the first ${touch ? 'touch' : 'click'}, ${audioAfter} after it`);
    state = await until('the gift to be paid', async () => {
      const s = await hook(page, 'state');
      return !s.data.isSendCoins && s.data.coins.inventory > coinsBefore && !dialogOpen(s, 107) ? s : null;
    });
    log(`daily gift claimed: coins ${coinsBefore} -> ${state.data.coins.inventory}`);
    if (state.messageBox) throw new Error(`a message box showed: ${state.messageBox.message}`);

    // Level 1 from its button.
    if (state.map.scroll[1] !== 0) throw new Error(`the map starts scrolled (${state.map.scroll})`);
    await sleep(400);
    await finger.tap(await levelButtonOnPage(page, 1));
    await until('the level goal dialog', async () => dialogOpen(await hook(page, 'state'), 105));
    await sleep(300);
    await finger.tap(await nodeOnPage(page, '100/105/1/3/1'));
    let s = await until('level 1', async () => {
      const p = await hook(page, 'state player');
      return p.screen === 'PlayScene' && p.play && p.play.level === 1 ? p : null;
    }, 30000);
    s = await boardIdle(page);
    log(`level 1 open: ${s.board.width}x${s.board.height}, ${s.play.moveLimit} moves`);
    await page.screenshot({ path: path.join(keepDir, `${name}-level1.png`) });
    if (touch) await widestBoardInside(page, s, log);

    // One legal swap by touch costs one move; then the rest, until the level is won.
    let first = true;
    for (let turn = 0; turn < 80; ++turn) {
      const now = await hook(page, 'state');
      if ([107, 108, 109].some((t) => (now.dialogs || []).some((d) => d.tag === t))) break;
      s = await hook(page, 'state player');
      if (!s.board || s.board.isLocked || s.board.gameState !== 0) {
        await page.mouse.move(1, 1);  // nothing; let the board end its turn
        const tapAt = await designToPage(page, 426, 1000);
        if (s.board && s.board.gameState >= 2) await finger.tap(tapAt);  // skips the level's end
        await sleep(200);
        continue;
      }
      const { moves } = await ok(page, 'moves');
      if (!moves.length) { await sleep(200); continue; }
      const m = bestMove(moves, s);
      const before = s.play.moveLimit;
      const a = await cellOnPage(page, m.from[0], m.from[1]);
      const b = await cellOnPage(page, m.to[0], m.to[1]);
      await finger.slide(a, b);
      if (process.env.WEB_TEST_DEBUG) log(`slide ${JSON.stringify(m)} ${JSON.stringify(a)} -> ${JSON.stringify(b)}: ${JSON.stringify((await hook(page, 'state')).dialogs)}`);
      if (first) {
        first = false;
        const after = await until('the swap to count', async () => {
          const p = await hook(page, 'state player');
          return p.play && p.play.moveLimit !== before ? p : null;
        }, 5000);
        if (before - after.play.moveLimit !== 1)
          throw new Error(`the swap cost ${before - after.play.moveLimit} moves, not one`);
        log(`swap ${JSON.stringify(m.from)}->${JSON.stringify(m.to)} by ${touch ? 'touch' : 'mouse'}: moves left ${before} -> ${after.play.moveLimit}`);
        if (touch) await backgroundAndBack(page, log);
      }
      await until('the board to take the move', async () => {
        const p = await hook(page, 'state player');
        return !p.board || p.board.isLocked || p.board.gameState !== 0 || p.play.moveLimit !== s.play.moveLimit ? p : null;
      }, 5000).catch(() => null);
      await sleep(150);
    }
    state = await until('the level-complete dialog', async () => {
      const st = await hook(page, 'state');
      // The result dialogs: failed 107, play on 108, complete 109.
      if (dialogOpen(st, 107) || dialogOpen(st, 108)) throw new Error('the level was lost');
      return dialogOpen(st, 109) ? st : null;
    }, 60000);
    const won = await hook(page, 'state player');
    log(`level 1 won: score ${won.play.score}`);
    await page.screenshot({ path: path.join(keepDir, `${name}-won.png`) });
    const next = await ok(page, 'locate button_next.png');
    await sleep(300);
    await finger.tap(await designToPage(page, next.x, next.y));
    const after = await until('level 2 to open', async () => {
      const st = await hook(page, 'state');
      return st.data && st.data.farthest >= 2 ? st : null;
    }, 30000);
    await sleep(500);
    const synced = await page.evaluate(() => window.zestoriaSynced);
    if (synced !== true) throw new Error('the page says its last sync failed');
    const store = await page.evaluate(() => ({ started: window.zestoria.page.storage.started, synced: window.zestoria.page.storage.synced }));
    log(`next pressed (${after.layers[0].class}), level 2 open; the save synced (${store.synced} of ${store.started} syncs)`);
    await page.close();

    // Reopened: the progress is there.
    ({ page } = await openGame(context, base, opts.seed));
    state = await hook(page, 'state');
    if (!(state.map.buttons[0] >= 2 && state.map.buttons[1] >= 1))
      throw new Error(`after reopening, levels 1 and 2 show ${state.map.buttons.slice(0, 2)}`);
    if (state.data.isSendCoins) throw new Error('after reopening, the daily gift is due again');
    log(`reopened: level 1 shows ${state.map.buttons[0] - 1} stars, level 2 is open`);
    if (!touch) {
      // Escape on the bare map is the back key there: the game saves and the page goes back.
      await page.keyboard.press('Escape');
      await page.waitForURL('about:blank', { timeout: 15000 });
      log('Escape on the bare map: the page went back to where it came from');
    }
    await page.close();
  } finally {
    await context.close();
  }
}


// --- a smaller tall phone, its backing store, turning to landscape and back ---
async function tall(browser, base) {
  const log = (m) => console.log(`[tall] ${m}`);
  const context = await browser.newContext({ viewport: { width: 360, height: 800 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  try {
    const { page } = await openGame(context, base, opts.seed);
    const cdp = await context.newCDPSession(page);
    const finger = new Finger(page, cdp, true);
    await page.screenshot({ path: path.join(keepDir, 'tall-map.png') });
    await until('the daily gift panel', async () => dialogOpen(await hook(page, 'state'), 107));
    await sleep(300);
    await finger.tap(await nodeOnPage(page, '100/107/2/1'));
    await until('the gift to close', async () => !dialogOpen(await hook(page, 'state'), 107));
    await sleep(400);
    await finger.tap(await levelButtonOnPage(page, 1));
    await until('the level goal dialog', async () => dialogOpen(await hook(page, 'state'), 105));
    await sleep(300);
    await finger.tap(await nodeOnPage(page, '100/105/1/3/1'));
    const s = await boardIdle(page);
    await page.screenshot({ path: path.join(keepDir, 'tall-level1.png') });
    await widestBoardInside(page, s, log);

    // The backing store is at device pixels.
    const backing = () => page.evaluate(() => {
      const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
      return { w: c.width, h: c.height, cssW: r.width, cssH: r.height, left: r.left, vw: innerWidth, dpr: devicePixelRatio };
    });
    let b = await backing();
    if (Math.abs(b.w - b.cssW * b.dpr) > 1 || Math.abs(b.h - b.cssH * b.dpr) > 1)
      throw new Error(`the canvas draws ${b.w}x${b.h} for ${b.cssW}x${b.cssH} CSS px at ratio ${b.dpr}`);
    log(`backing store ${b.w}x${b.h} for ${b.cssW}x${b.cssH} CSS px at ratio ${b.dpr}`);

    // Turned to landscape: the portrait game in a centred column, the frame following.
    await page.setViewportSize({ width: 800, height: 360 });
    b = await until('the canvas to follow the turn', async () => {
      const now = await backing();
      return Math.abs(now.cssH - 360) < 1 && Math.abs(now.w - now.cssW * now.dpr) <= 1 ? now : null;
    }, 10000);
    if (Math.abs(b.cssW - 270) > 1 || Math.abs(b.left + b.cssW / 2 - 400) > 1)
      throw new Error(`in landscape the canvas is ${b.cssW} CSS px wide at ${b.left}`);
    const frame = await until('the game to take the new frame', async () => {
      const c = await designToPage(page, 426, 568);
      return Math.abs(c.x - 400) < 1 && Math.abs(c.y - 180) < 1 ? c : null;
    }, 10000);
    // The level laid out for the tall screen shows whole: its pause button and boosters too.
    for (const picture of ['button_pause.png', 'help.png']) {
      const at = await ok(page, `locate ${picture}`);
      const p = await designToPage(page, at.x, at.y);
      if (!(p.x > b.left && p.x < b.left + b.cssW && p.y > 0 && p.y < b.cssH))
        throw new Error(`in landscape ${picture} is at ${p.x},${p.y}, outside the canvas`);
    }
    await sleep(200);
    await page.screenshot({ path: path.join(keepDir, 'tall-landscape.png') });
    log(`landscape: a ${b.cssW}x${b.cssH} column centred at ${frame.x.toFixed(0)}, backing ${b.w}x${b.h}`);
    await page.setViewportSize({ width: 360, height: 800 });
    await until('the canvas to turn back', async () => {
      const now = await backing();
      return Math.abs(now.cssW - 360) < 1 && Math.abs(now.w - 360 * now.dpr) <= 1 ? now : null;
    }, 10000);
    const again = await boardIdle(page);
    if (again.play.level !== 1) throw new Error('turning the phone left the level');
    log('turned back to portrait: the level goes on');
    await page.close();
  } finally {
    await context.close();
  }
}

// --- the same game as the native one, and the same pictures ---
async function compareImages(browser, a, b) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(async ([x, y]) => {
      const load = (src) => new Promise((resolve, reject) => {
        const img = new Image();
        img.onload = () => resolve(img);
        img.onerror = reject;
        img.src = src;
      });
      const [ia, ib] = await Promise.all([load(x), load(y)]);
      if (ia.width !== ib.width || ia.height !== ib.height)
        return { error: `sizes differ: ${ia.width}x${ia.height} and ${ib.width}x${ib.height}` };
      const pixels = (img) => {
        const c = document.createElement('canvas');
        c.width = img.width; c.height = img.height;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        return g.getImageData(0, 0, img.width, img.height).data;
      };
      const pa = pixels(ia), pb = pixels(ib);
      let sum = 0, far = 0;
      for (let i = 0; i < pa.length; i += 4) {
        let worst = 0;
        for (let k = 0; k < 3; ++k) {
          const d = Math.abs(pa[i + k] - pb[i + k]);
          sum += d;
          if (d > worst) worst = d;
        }
        if (worst > 64) ++far;
      }
      const n = pa.length / 4;
      return { mean: sum / (3 * n), farShare: far / n, width: ia.width, height: ia.height };
    }, [`data:image/png;base64,${fs.readFileSync(a).toString('base64')}`, `data:image/png;base64,${fs.readFileSync(b).toString('base64')}`]);
  } finally {
    await page.close();
  }
}

function checkPicture(name, diff) {
  if (diff.error) throw new Error(`${name}: ${diff.error}`);
  const line = `${name}: mean difference ${diff.mean.toFixed(2)} of 255, ${(100 * diff.farShare).toFixed(2)} % of pixels over ${kFarLevel}`;
  if (diff.mean > kMeanTolerance || diff.farShare > kFarShare)
    throw new Error(`${line} (tolerance ${kMeanTolerance}, ${100 * kFarShare} %)`);
  return line;
}

async function same(browser, base, reference) {
  const log = (m) => console.log(`[same] ${m}`);
  const context = await browser.newContext({ viewport: { width: 426, height: 568 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  const native = new Native(opts.seed);
  try {
    const { page } = await openGame(context, base, opts.seed);
    const cdp = await context.newCDPSession(page);
    const finger = new Finger(page, cdp, true);
    // The map with the daily gift panel, once it has come in.
    await until('the daily gift panel', async () => dialogOpen(await hook(page, 'state'), 107));
    await sleep(1500);
    const pageMap = path.join(keepDir, 'same-map-page.png');
    const nativeMap = path.join(keepDir, 'same-map-native.png');
    await page.screenshot({ path: pageMap });
    await native.ok('advance 4');
    await native.ok(`screenshot ${nativeMap}`);
    log(checkPicture('map', await compareImages(browser, pageMap, nativeMap)));

    // Claim, open level 1, play: by touch on the page, through the driver natively.
    const coins = (await hook(page, 'state')).data.coins.inventory;
    await finger.tap(await nodeOnPage(page, '100/107/2/1'));
    await until('the gift', async () => (await hook(page, 'state')).data.coins.inventory > coins);
    const claim = await native.ok('node 100/107/2/1');
    await native.ok(`tap ${claim.world[0]} ${claim.world[1]}`);
    await native.ok('advance 1.5');
    await sleep(600);
    await finger.tap(await levelButtonOnPage(page, 1));
    await until('the goal dialog', async () => dialogOpen(await hook(page, 'state'), 105));
    await native.ok('level 1');
    await native.ok('advance 1.5');
    await sleep(300);
    await finger.tap(await nodeOnPage(page, '100/105/1/3/1'));
    const play = await native.ok('node 100/105/1/3/1');
    await native.ok(`tap ${play.world[0]} ${play.world[1]}`);
    await until('level 1', async () => (await hook(page, 'state player')).screen === 'PlayScene');
    await boardIdle(page);
    await sleep(2500);  // the goal tip has gone
    await native.ok('wait idle');
    await native.ok('advance 2.5');
    const pageLevel = path.join(keepDir, 'same-level1-page.png');
    const nativeLevel = path.join(keepDir, 'same-level1-native.png');
    await page.screenshot({ path: pageLevel });
    await native.ok(`screenshot ${nativeLevel}`);
    log(checkPicture('level 1', await compareImages(browser, pageLevel, nativeLevel)));

    let ps = await hook(page, 'state player');
    let ns = await native.ok('state player');
    if (ps.board.cells !== ns.board.cells) throw new Error('level 1 starts with another board than natively');
    // The same moves: each time the first the board accepts (the same on both when the boards are).
    for (let i = 0; i < 4; ++i) {
      const { moves } = await ok(page, 'moves');
      const m = moves[0];
      await finger.slide(await cellOnPage(page, m.from[0], m.from[1]), await cellOnPage(page, m.to[0], m.to[1]));
      await until('the move', async () => (await hook(page, 'state player')).play.moveLimit !== ps.play.moveLimit, 5000);
      ps = await boardIdle(page);
      await native.ok(`swap ${m.from[0]} ${m.from[1]} ${m.to[0]} ${m.to[1]}`);
      ns = await native.ok('wait idle');
      ns = await native.ok('state player');
      if (ps.board.cells !== ns.board.cells || ps.play.score !== ns.play.score)
        throw new Error(`after move ${i + 1} the page has score ${ps.play.score} and board ${ps.board.cells}, natively ${ns.play.score} and ${ns.board.cells}`);
    }
    log(`4 seeded moves: the same board and score (${ps.play.score}) as the native game`);
  } finally {
    await native.close().catch(() => {});
    await context.close();
  }
}

// --- the configuration server on another origin: the reply's header reaches the game ---
async function config(browser, base) {
  const coins = 350;
  let asked = 0;
  const server = http.createServer((req, res) => {
    if (req.url !== '/match3/grovelark1.7.json') { res.writeHead(404).end(); return; }
    ++asked;
    res.writeHead(200, { 'Content-Type': 'application/json', YRK: String(coins),
      'Access-Control-Allow-Origin': '*', 'Access-Control-Expose-Headers': 'YRK' });
    res.end('{"notice":"hello"}');
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  // Another origin than the page's (localhost against 127.0.0.1): the browser applies CORS.
  const url = `http://localhost:${server.address().port}`;
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  try {
    let { page } = await openGame(context, base, opts.seed);
    await page.evaluate(async (u) => {
      FS.writeFile('/save/settings.json', JSON.stringify({ configBaseUrl: u }));
      await new Promise((resolve) => FS.syncfs(false, resolve));
    }, url);
    await page.close();
    ({ page } = await openGame(context, base, opts.seed));
    const st = await until('the configuration reply', async () => {
      const s = await hook(page, 'state');
      return s.data.freeCoinsCount === coins ? s : null;
    }, 20000);
    if (!asked) throw new Error('the configuration server was not asked');
    console.log(`[config] a cross-origin reply's YRK header (CORS, exposed) gave ${st.data.freeCoinsCount} free coins`);
  } finally {
    await context.close();
    server.close();
  }
}

// --- no storage: the game runs and says so ---
async function nostore(browser, base) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  try {
    await context.addInitScript(() => {
      Object.defineProperty(window, 'indexedDB', { get() { return undefined; } });
    });
    const { page } = await openGame(context, base, opts.seed);
    const s = await until('the notice', async () => {
      const st = await hook(page, 'state');
      return st.messageBox ? st : null;
    }, 20000);
    const shown = await page.evaluate(() => {
      const d = document.getElementById('box');
      return d.open ? d.querySelector('p').textContent : null;
    });
    if (!shown || !/saved/i.test(shown)) throw new Error(`no dialog says that progress is not saved (${shown})`);
    if (!s.data || s.data.saving !== false) throw new Error('the store says it is saving');
    console.log(`[nostore] the game runs on memory and the page says: "${shown}"`);
  } finally {
    await context.close();
  }
}

// --- the offline copy ---
// The page's worker has taken this build and cached every file of it.
async function workerReady(page, buildId) {
  return until(`the worker of build ${buildId}`, async () => {
    const w = await page.evaluate(() => window.zestoria.worker());
    return w.active === 'activated' && w.caches.includes(`zestoria-${buildId}`) ? w : null;
  }, 60000);
}

async function offline(browser, base) {
  const log = (m) => console.log(`[offline] ${m}`);
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  try {
    let { page } = await openGame(context, base, opts.seed);
    const buildId = await page.evaluate(() => window.zestoria.buildId);
    const w = await workerReady(page, buildId);
    const cached = await page.evaluate(async (name) => (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname), `zestoria-${buildId}`);
    const siteFiles = fs.readdirSync(opts.site).filter((f) => f !== 'sw.js');
    const missing = siteFiles.filter((f) => !cached.includes(`/${f}`));
    if (missing.length) throw new Error(`the cache lacks ${missing.join(', ')}`);
    log(`worker ${w.active}, cache zestoria-${buildId} holds the ${cached.length} files of the site`);
    await context.setOffline(true);
    await page.close();
    ({ page } = await openGame(context, base, opts.seed));
    if (!(await page.evaluate(() => !!navigator.serviceWorker.controller))) throw new Error('the offline page has no worker');
    const offlineNow = await page.evaluate(() => fetch('index.html?probe', { cache: 'no-store' }).then(() => 'cached', () => 'failed'));
    log(`reopened with the network cut: the map shows (the worker answers: ${offlineNow})`);
    const cdp = await context.newCDPSession(page);
    const finger = new Finger(page, cdp, true);
    let gift = await until('the daily gift panel', async () => dialogOpen(await hook(page, 'state'), 107), 8000).catch(() => false);
    // (A tap that comes while the panel still settles is tried again.)
    for (let tries = 0; gift && tries < 4; ++tries) {
      await sleep(400);
      await finger.tap(await nodeOnPage(page, '100/107/2/1'));
      gift = !(await until('the gift to be paid', async () => !dialogOpen(await hook(page, 'state'), 107), 4000).catch(() => false));
    }
    if (gift) throw new Error('the daily gift panel stays open');
    await sleep(400);
    await finger.tap(await levelButtonOnPage(page, 1));
    await until('the level goal dialog', async () => dialogOpen(await hook(page, 'state'), 105));
    await sleep(300);
    await finger.tap(await nodeOnPage(page, '100/105/1/3/1'));
    const s = await boardIdle(page);
    const { moves } = await ok(page, 'moves');
    const m = bestMove(moves, s);
    await finger.slide(await cellOnPage(page, m.from[0], m.from[1]), await cellOnPage(page, m.to[0], m.to[1]));
    const after = await until('the swap to count', async () => {
      const p = await hook(page, 'state player');
      return p.play && p.play.moveLimit !== s.play.moveLimit ? p : null;
    }, 5000);
    if (s.play.moveLimit - after.play.moveLimit !== 1) throw new Error(`the swap cost ${s.play.moveLimit - after.play.moveLimit} moves`);
    log(`offline: level 1 open, a swap made, moves left ${s.play.moveLimit} -> ${after.play.moveLimit}`);
    await context.setOffline(false);
  } finally {
    await context.close();
  }
}

// Build B: build A's site with another id in its id-bearing files (the rest linked, not copied).
function otherBuild(site, idA, idB) {
  const dir = fs.mkdtempSync(path.join(work, 'build-b-'));
  for (const f of fs.readdirSync(site)) {
    const from = path.resolve(site, f);
    if (f === 'sw.js' || f === 'build-id.js') fs.writeFileSync(path.join(dir, f), fs.readFileSync(from, 'utf8').split(idA).join(idB));
    else fs.symlinkSync(from, path.join(dir, f));
  }
  return dir;
}

async function update(browser) {
  const log = (m) => console.log(`[update] ${m}`);
  const server = await serve(opts.site);
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  try {
    const reported = async (page) => page.evaluate(async () => ({ ...(await window.zestoria.worker()), buildId: window.zestoria.buildId }));
    let { page } = await openGame(context, server.url, opts.seed);
    const idA = await page.evaluate(() => window.zestoria.buildId);
    await workerReady(page, idA);
    const idB = `${idA}-next`;
    server.setRoot(otherBuild(opts.site, idA, idB));
    log(`build A ${idA} loaded and cached; the server now serves build B ${idB}`);
    const seen = [];
    for (let i = 1; i <= 2; ++i) {
      await page.reload();
      // (A load that takes the new build starts again under it: the first document goes.)
      await until(`reload ${i} to start`, async () => page.evaluate(() => !!(window.zestoria && window.zestoria.page.firstFrameMs !== null)).catch(() => false), 90000);
      const r = await reported(page);
      seen.push(r.buildId);
      // The page runs one build: its id is the one whose cache serves it.
      if (r.buildId !== idA && r.buildId !== idB) throw new Error(`reload ${i}: the page reports ${r.buildId}`);
      if (!r.caches.includes(`zestoria-${r.buildId}`)) throw new Error(`reload ${i}: the page runs ${r.buildId} without its cache (${r.caches})`);
      log(`reload ${i}: the page runs ${r.buildId === idA ? 'A' : 'B'}; worker active ${r.active}, waiting ${r.waiting}, caches ${r.caches}`);
      if (i === 1 && r.buildId === idA) {
        // B installs beside A while A runs; the page keeps A until it next starts.
        const w = await until('build B to be installed', async () => {
          const x = await reported(page);
          return x.waiting === 'installed' ? x : null;
        }, 60000);
        if (w.buildId !== idA) throw new Error('the running page changed build while B installed');
        log(`B installed and waiting; the running page still reports A`);
      }
    }
    await until('the map', async () => (await hook(page, 'state player')).screen === 'MapScene', 60000);
    const last = await reported(page);
    if (last.buildId !== idB) throw new Error(`after two reloads the page reports ${last.buildId}, not B (${seen})`);
    if (last.caches.join() !== `zestoria-${idB}`) throw new Error(`caches left: ${last.caches}`);
    log(`after two reloads the page runs B, the map shows, and only B's cache is left`);
  } finally {
    await context.close();
    server.close();
  }
}

// --- main ---
async function referenceRun() {
  const native = new Native(opts.seed);
  try {
    await native.ok('advance 4');
    const claim = await native.ok('node 100/107/2/1');
    await native.ok(`tap ${claim.world[0]} ${claim.world[1]}`);
    await native.ok('advance 2');
    const level = await native.ok('level 1');
    return { level1: level.position };
  } finally {
    await native.close();
  }
}

const all = {
  phone: (b, base, ref) => flow(b, base, 'phone', { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true }, true, ref),
  desktop: (b, base, ref) => flow(b, base, 'desktop', { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 }, false, ref),
  tall: (b, base) => tall(b, base),
  same: (b, base, ref) => same(b, base, ref),
  config: (b, base) => config(b, base),
  nostore: (b, base) => nostore(b, base),
  offline: (b, base) => offline(b, base),
  update: (b) => update(b),
};
const server = await serve(opts.site);
const browser = await chromium.launch({
  executablePath: browserPath,
  headless: true,
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--autoplay-policy=user-gesture-required'],
});
let failed = 0;
try {
  const reference = await referenceRun();
  for (const [name, run] of Object.entries(all)) {
    if (opts.only && !opts.only.includes(name)) continue;
    const t0 = Date.now();
    try {
      await run(browser, server.url, reference);
      console.log(`ok ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
    } catch (e) {
      ++failed;
      for (const ctx of browser.contexts())
        for (const pg of ctx.pages())
          await pg.screenshot({ path: path.join(keepDir, `${name}-failure.png`) }).catch(() => {});
      console.log(`FAILED ${name}: ${e.message}`);
    }
  }
} finally {
  await browser.close();
  server.close();
  if (!opts.keep) fs.rmSync(work, { recursive: true, force: true });
}
console.log(failed ? `${failed} browser test(s) failed` : 'all browser tests passed');
process.exit(failed ? 1 : 0);
