#!/usr/bin/env node
// The browser build in headless Chromium, served by tilewright-server --web:
//  1. the home page comes up; a touch on Play opens the level;
//  2. the bot plays with ?autoplay; after a reload the level reached is kept;
//  3. a seeded run's screenshot matches the desktop's headless one within a per-pixel tolerance;
//  4. a data folder written in the browser plays on in the desktop game, and the other way round.
// Exits 77 (skipped) when there is no browser build (scripts/web.sh makes it) or no chromium.
//
// usage: web_test.js --web DIR --server BIN --game BIN --configs FILE [--out DIR] [--figures]
'use strict';
const {spawn, execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const options = {};
for (let i = 2; i < process.argv.length; ++i) {
  const a = process.argv[i];
  if (a === '--figures') options.figures = true;
  else if (a.startsWith('--')) options[a.slice(2)] = process.argv[++i];
}
const SKIP = 77;
if (!options.web || !options.server || !options.game || !options.configs) {
  console.error('usage: web_test.js --web DIR --server BIN --game BIN --configs FILE [--out DIR] [--figures]');
  process.exit(2);
}
if (!fs.existsSync(path.join(options.web, 'index.html'))) {
  console.log('skipped: no browser build in ' + options.web + ' (scripts/web.sh builds it)');
  process.exit(SKIP);
}
let Browser, waitFor, findChromium, png;
try {
  ({Browser, waitFor, findChromium} = require('./browser.js'));
  png = require('./png.js');
} catch (e) {
  console.error('the DevTools client is missing (scripts/web.sh --setup installs it): ' + e.message);
  process.exit(1);
}
if (!findChromium()) {
  console.log('skipped: no chromium on PATH (scripts/web.sh --setup installs Debian\'s)');
  process.exit(SKIP);
}

const NOW = '2026-03-01 10:00:00';
const SEED = 7;
// The phone's screen in the game's own pixels, and where Play sits on the home page.
const LOGICAL = {w: 720, h: 1280};
const PLAY = {x: 250, y: 885};
const isPlayGreen = ([r, g, b]) => g > 110 && g - r > 60 && g - b > 40;
// Every pixel of the browser's seeded screenshot is the desktop's within this much in each channel
// (of 255), when the page draws with the renderer the headless desktop game uses (SDL's software
// one): the same text shaping, fonts, deal and steps; only floating point may round otherwise.
// With WebGL, as players see it, edges of turned and scaled pictures differ by much more; that
// difference is printed, not checked.
const TOLERANCE = 6;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-web-test-'));
const out = options.out || work;
fs.mkdirSync(out, {recursive: true});
const children = [];
const step = (text) => console.log('web test: ' + text);

function query(params) {
  return '/index.html?' + Object.entries(params)
    .map(([k, v]) => (v === true ? encodeURIComponent(k) : encodeURIComponent(k) + '=' + encodeURIComponent(v)))
    .join('&');
}

async function startServer() {
  // The example's default configuration only: its organic players are offered an extra tray slot
  // before each level, a pop-up the bot does not answer (on the desktop either).
  const configs = path.join(work, 'configs.json');
  fs.writeFileSync(configs, JSON.stringify({default: JSON.parse(fs.readFileSync(options.configs, 'utf8')).default}));
  const child = spawn(options.server, ['--port', '0', '--bind', '127.0.0.1', '--configs', configs,
                                       '--db', path.join(work, 'orders.db'), '--web', options.web],
                      {stdio: ['ignore', 'pipe', 'pipe']});
  children.push(child);
  let text = '';
  child.stdout.on('data', (d) => { text += d; });
  child.stderr.on('data', (d) => { text += d; });
  const port = await waitFor('the server to listen', async () => {
    if (child.exitCode !== null) throw new Error('tilewright-server exited: ' + text);
    const m = /listening on [^:\s]+:(\d+)/.exec(text);
    return m ? parseInt(m[1], 10) : 0;
  }, 15000);
  return 'http://127.0.0.1:' + port;
}

// Where a logical point of the game lands in the page: the canvas fills the window and the game
// letterboxes its screen inside it.
async function pagePoint(b, x, y) {
  const r = await b.eval(`(() => { const r = Module.canvas.getBoundingClientRect();
                                    return {x: r.left, y: r.top, w: r.width, h: r.height}; })()`);
  const s = Math.min(r.w / LOGICAL.w, r.h / LOGICAL.h);
  return {x: r.x + (r.w - LOGICAL.w * s) / 2 + x * s, y: r.y + (r.h - LOGICAL.h * s) / 2 + y * s};
}

async function pageShot(b, file) {
  await b.screenshot(file);
  return png.decode(file);
}

async function playIsShown(b, file) {
  const p = await pagePoint(b, PLAY.x, PLAY.y);
  const shot = await pageShot(b, file);
  const dpr = shot.width / (await b.eval('innerWidth'));
  return isPlayGreen(png.pixel(shot, Math.round(p.x * dpr), Math.round(p.y * dpr)));
}

async function waitForHome(b, file, ms = 60000) {
  await waitFor('the home page', () => playIsShown(b, file), ms);
}

// Waits until the game has run `n` more frames (its animations count frames and time, not the
// test's clock).
async function waitFrames(b, n) {
  const start = await b.eval('Module.twFrames');
  await waitFor(n + ' frames', async () => (await b.eval('Module.twFrames')) >= start + n, 60000);
}

async function readFileOfPage(b, file) {
  const data = await b.eval(`(() => { const d = Module.FS.readFile(${JSON.stringify(file)}); let s = '';
    for (let i = 0; i < d.length; i += 32768) s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));
    return btoa(s); })()`);
  return Buffer.from(data, 'base64');
}

// The data folder as it is in the browser's storage: its files by name (no folders inside).
async function readFolderOfPage(b, folder) {
  const names = await b.eval(`Module.FS.readdir(${JSON.stringify(folder)})
      .filter((n) => n !== '.' && n !== '..' && Module.FS.isFile(Module.FS.stat(${JSON.stringify(folder)} + '/' + n).mode))`);
  const files = {};
  for (const n of names) files[n] = await readFileOfPage(b, folder + '/' + n);
  return files;
}

async function writeFolderToPage(b, folder, files) {
  await b.eval(`(() => { try { Module.FS.mkdir(${JSON.stringify(folder)}); } catch (e) {} })()`);
  for (const [name, bytes] of Object.entries(files)) {
    await b.eval(`Module.FS.writeFile(${JSON.stringify(folder + '/' + name)},
                  Uint8Array.from(atob(${JSON.stringify(bytes.toString('base64'))}), (c) => c.charCodeAt(0)))`);
  }
  await b.eval('Module.twFlush()');
  await waitFor('the written folder to reach IndexedDB', () => b.eval('Module.twSaved()'), 20000);
}

// Stops the page's frames and waits until what it wrote is in IndexedDB.
async function settle(b) {
  await b.eval('Module.pauseMainLoop()');
  await b.eval('Module.twFlush()');
  await waitFor('the data folder to reach IndexedDB', () => b.eval('Module.twSaved()'), 20000);
}

const wonLevels = (b, from = 0) =>
  b.console.slice(from).map((l) => /^level (\d+) won$/.exec(l.text)).filter(Boolean).map((m) => +m[1]);

function runDesktop(args) {
  return execFileSync(options.game, ['--headless', '--fast', '--seed', String(SEED), '--now', NOW, ...args],
                      {encoding: 'utf8', env: {...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy'},
                       timeout: 300000});
}

function check(ok, message) {
  if (!ok) throw new Error(message);
  step('ok: ' + message);
}

async function main() {
  const origin = await startServer();
  step('serving ' + options.web + ' at ' + origin);
  const b = await Browser.launch({width: 540, height: 960});
  try {
    // 1. Home page, then one finger on Play.
    await b.open(origin + query({seed: SEED, now: NOW, 'data-dir': '/persist/touch'}));
    await waitForHome(b, path.join(out, 'browser-home.png'));
    step('home page shown');
    const play = await pagePoint(b, PLAY.x, PLAY.y);
    await b.tap(play.x, play.y);
    await waitFor('the level to open after the tap', async () => !(await playIsShown(b, path.join(out, 'browser-level.png'))), 20000);
    await waitFrames(b, 90);  // the tiles fly in
    await b.screenshot(path.join(out, 'browser-level.png'));
    check(true, 'a touch on Play opened the level');

    // 2. The bot plays; what it reached survives a reload.
    await b.open(origin + query({seed: SEED, now: NOW, autoplay: true}));
    await b.lineMatching(/^level \d+ won$/, 120000);
    await waitFrames(b, 90);  // the result screen comes up, and the win is stored
    await b.screenshot(path.join(out, 'browser-result.png'));
    await settle(b);
    const before = wonLevels(b);
    const reached = Math.max(...before);
    step('the bot won level ' + before.join(', ') + ' before the reload');
    const mark = b.console.length;
    await b.reload();
    await b.lineMatching(/^level \d+ won$/, 120000, mark);
    const after = wonLevels(b, mark);
    check(after[0] === reached + 1, `after the reload the bot went on from level ${reached + 1} (won ${after[0]})`);

    // 4a. That folder, read out of the browser's storage, plays on in the desktop game.
    await waitFrames(b, 90);  // the win is stored as its result screen comes up
    await settle(b);
    const browserLast = Math.max(...wonLevels(b, mark));
    const fromBrowser = await readFolderOfPage(b, '/persist/tilewright');
    const desktopDir = path.join(work, 'from-browser');
    fs.mkdirSync(desktopDir);
    for (const [name, bytes] of Object.entries(fromBrowser))
      if (name !== 'instance.lock') fs.writeFileSync(path.join(desktopDir, name), bytes);
    step('read ' + Object.keys(fromBrowser).length + ' files out of IndexedDB: ' + Object.keys(fromBrowser).join(' '));
    const desktopRun = runDesktop(['--autoplay', '--seconds', '40', '--data-dir', desktopDir]);
    const desktopWon = [...desktopRun.matchAll(/^level (\d+) won$/gm)].map((m) => +m[1]);
    check(desktopWon[0] === browserLast + 1,
          `the desktop game went on from the browser's level ${browserLast + 1} (won ${desktopWon.join(', ')})`);

    // 4b. And the desktop's folder plays on in the browser.
    const desktopLast = Math.max(...desktopWon);
    const toBrowser = {};
    for (const name of fs.readdirSync(desktopDir))
      if (name !== 'instance.lock') toBrowser[name] = fs.readFileSync(path.join(desktopDir, name));
    await writeFolderToPage(b, '/persist/from-desktop', toBrowser);
    const mark2 = b.console.length;
    await b.open(origin + query({seed: SEED, now: NOW, autoplay: true, 'data-dir': '/persist/from-desktop'}));
    await b.lineMatching(/^level \d+ won$/, 120000, mark2);
    const browserWon = wonLevels(b, mark2);
    check(browserWon[0] === desktopLast + 1,
          `the browser went on from the desktop's level ${desktopLast + 1} (won ${browserWon[0]})`);

    // 3. The same seeded runs, in the browser and on the desktop: the home page, and a level.
    const seconds = 4;
    const software = {SDL_RENDER_DRIVER: 'software'};
    for (const [name, extra, page, checked] of [['home', {}, software, true], ['level5', {'start-level': 5}, software, true],
                                                ['home-webgl', {}, {}, false]]) {
      await b.open(origin + query({seed: SEED, now: NOW, fast: true, seconds, screenshot: `/tmp/${name}.png`,
                                   'data-dir': `/persist/seeded-${name}`, ...extra, ...page}));
      await waitFor('the seeded run\'s screenshot',
                    () => b.eval(`Module.FS && Module.FS.analyzePath('/tmp/${name}.png').exists`), 60000);
      const browserFile = path.join(out, `browser-seeded-${name}.png`);
      const desktopFile = path.join(out, `desktop-seeded-${name}.png`);
      fs.writeFileSync(browserFile, await readFileOfPage(b, `/tmp/${name}.png`));
      runDesktop(['--seconds', String(seconds), '--screenshot', desktopFile, '--data-dir', path.join(work, 'seeded-' + name),
                  ...Object.entries(extra).flatMap(([k, v]) => ['--' + k, String(v)])]);
      const browserShot = png.decode(browserFile), desktopShot = png.decode(desktopFile);
      const diff = png.compare(browserShot, desktopShot, TOLERANCE);
      step(`seeded ${name}: largest difference ${diff.worst}/255, mean ${diff.mean.toFixed(3)}, ` +
           `${diff.over} of ${diff.pixels} pixels over ${TOLERANCE}`);
      if (diff.over) png.encode(path.join(out, `seeded-${name}-diff.png`), png.diffPicture(browserShot, desktopShot, TOLERANCE));
      if (checked) check(diff.over === 0, `every pixel of the browser's seeded ${name} is the desktop's within ${TOLERANCE}/255`);
    }

    const errors = b.console.filter((l) => l.type === 'exception');
    check(errors.length === 0, 'no script errors in the page' + (errors.length ? ': ' + errors[0].text : ''));
  } catch (e) {
    // What the page showed when it went wrong, beside the other pictures.
    await b.screenshot(path.join(out, 'failure.png')).catch(() => {});
    throw e;
  } finally {
    await b.close();
  }
}

main().then(() => {
  console.log('1 passed, 0 failed');
}, (e) => {
  console.error('web test failed: ' + (e.stack || e));
  console.log('0 passed, 1 failed');
  process.exitCode = 1;
}).finally(() => {
  for (const c of children) c.kill('SIGTERM');
  if (!options.out) fs.rmSync(work, {recursive: true, force: true});
});
