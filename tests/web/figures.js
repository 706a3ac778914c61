#!/usr/bin/env node
// Measures the browser build (not a test; its figures go in notes): the download, gzipped; start to
// the home page in headless Chromium over 10 loads; the page's peak memory; the frame time on the
// 300-tile level 405 in the browser, beside the desktop game's headless frames on the same level.
//
// usage: figures.js --web DIR --server BIN --game BIN --configs FILE [--shots DIR]
'use strict';
const {spawn, execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {Browser, waitFor, sleep} = require('./browser.js');
const png = require('./png.js');

const options = {};
for (let i = 2; i < process.argv.length; ++i)
  if (process.argv[i].startsWith('--')) options[process.argv[i].slice(2)] = process.argv[++i];
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-web-figures-'));
const NOW = '2026-03-01 10:00:00';
const LEVEL = 405;

function stats(values) {
  const v = [...values].sort((a, b) => a - b);
  const at = (q) => v[Math.min(v.length - 1, Math.floor(q * v.length))];
  return {n: v.length, min: v[0], median: at(0.5), p95: at(0.95), max: v[v.length - 1],
          mean: v.reduce((a, b) => a + b, 0) / v.length};
}
// The page's clock counts in steps of 0.1 ms here, so the mean says more than the median of short frames.
const fmt = (s, unit) => `min ${s.min.toFixed(1)} / median ${s.median.toFixed(1)} / max ${s.max.toFixed(1)} ${unit}, ` +
  `mean ${s.mean.toFixed(2)} ${unit}`;

// Peak resident memory (VmHWM) of the browser's renderer processes: the page's own.
function rendererPeakKiB(rootPid) {
  let peak = 0;
  for (const pid of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!cmd.includes('--type=renderer') || cmd.includes('--extension-process')) continue;
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      const ppid = +/PPid:\s+(\d+)/.exec(status)[1];
      if (ppid !== rootPid && !fs.readFileSync(`/proc/${ppid}/cmdline`, 'utf8').includes('--type=zygote')) continue;
      peak = Math.max(peak, +/VmHWM:\s+(\d+)/.exec(status)[1]);
    } catch (e) { /* gone */ }
  }
  return peak;
}

async function main() {
  // The download.
  let raw = 0, gz = 0;
  const parts = [];
  for (const name of fs.readdirSync(options.web)) {
    const bytes = fs.readFileSync(path.join(options.web, name));
    const packed = zlib.gzipSync(bytes, {level: 9}).length;
    raw += bytes.length;
    gz += packed;
    parts.push(`${name} ${bytes.length} (${packed} gzipped)`);
  }
  console.log(`download: ${raw} bytes, ${gz} gzipped: ${parts.join(', ')}`);

  const server = spawn(options.server, ['--port', '0', '--configs', options.configs, '--db',
                                        path.join(work, 'orders.db'), '--web', options.web],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  let text = '';
  server.stdout.on('data', (d) => { text += d; });
  const port = await waitFor('the server', async () => +(/listening on [^:\s]+:(\d+)/.exec(text) || [0, 0])[1], 15000);
  const origin = 'http://127.0.0.1:' + port;
  const b = await Browser.launch({width: 540, height: 960});
  try {
    // Start to the home page: navigation to the first screenshot with Play drawn, cache off, a new
    // data folder each time (screenshots are taken back to back, so each figure is late by up to one).
    await b.client.Network.enable();
    await b.client.Network.setCacheDisabled({cacheDisabled: true});
    const starts = [];
    for (let i = 0; i < 10; ++i) {
      const t0 = Date.now();
      await b.client.Page.navigate({url: `${origin}/index.html?seed=7&data-dir=/persist/start${i}`});
      await waitFor('the home page', async () => {
        const file = path.join(work, 'start.png');
        // While the new page replaces the old one there is nothing to take a picture of.
        if (!(await b.screenshot(file).then(() => true, () => false))) return false;
        const shot = png.decode(file);
        const [r, g, bl] = png.pixel(shot, Math.round(250 * 0.75), Math.round(885 * 0.75));
        return g > 110 && g - r > 60 && g - bl > 40;
      }, 60000);
      starts.push(Date.now() - t0);
    }
    console.log('start to the home page (10 loads): ' + fmt(stats(starts), 'ms'));

    // The 300-tile level: the last 300 frames after it settled.
    await b.client.Network.setCacheDisabled({cacheDisabled: false});
    await b.open(`${origin}/index.html?seed=7&now=${encodeURIComponent(NOW)}&start-level=${LEVEL}&data-dir=/persist/big`);
    await waitFor('600 frames', async () => (await b.eval('Module.twFrames')) >= 600, 120000);
    if (options.shots) await b.screenshot(path.join(options.shots, 'browser-level405.png'));
    const frames = await b.eval('Module.twFrameMs.slice(-300)');
    const browserFrame = stats(frames);
    const metrics = await b.client.Performance.getMetrics().catch(() => null);
    console.log(`browser frame on level ${LEVEL} (300 frames, WebGL, drawn each frame): ` +
                `${fmt(browserFrame, 'ms')}, p95 ${browserFrame.p95.toFixed(2)} ms`);
    // The same frames without drawing, as the desktop's headless ones are.
    await b.open(`${origin}/index.html?headless&seed=7&now=${encodeURIComponent(NOW)}&start-level=${LEVEL}&data-dir=/persist/big2`);
    await waitFor('600 frames', async () => (await b.eval('Module.twFrames')) >= 600, 120000);
    const logicFrame = stats(await b.eval('Module.twFrameMs.slice(-300)'));
    console.log(`browser frame on level ${LEVEL} (300 frames, headless: logic only): ` +
                `${fmt(logicFrame, 'ms')}, p95 ${logicFrame.p95.toFixed(2)} ms`);
    const heap = await b.eval('Module.HEAPU8 ? Module.HEAPU8.length : 0').catch(() => 0);
    console.log(`peak memory of the page: renderer VmHWM ${(rendererPeakKiB(b.child.pid) / 1024).toFixed(1)} MiB` +
                (heap ? `, wasm heap ${(heap / 1048576).toFixed(1)} MiB` : '') + (metrics ? '' : ''));
  } finally {
    await b.close();
    server.kill('SIGTERM');
  }

  // The desktop's headless frames on the same level: logic each frame, one picture at the end.
  const seconds = 40;
  const t0 = process.hrtime.bigint();
  execFileSync(options.game, ['--headless', '--fast', '--seed', '7', '--now', NOW, '--start-level', String(LEVEL),
                              '--seconds', String(seconds), '--data-dir', path.join(work, 'desk')],
               {env: {...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy'}});
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  console.log(`desktop headless on level ${LEVEL}: ${(ms / (seconds * 60)).toFixed(2)} ms a frame ` +
              `(${seconds * 60} frames in ${ms.toFixed(0)} ms, start-up included)`);
  fs.rmSync(work, {recursive: true, force: true});
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
