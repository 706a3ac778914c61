// Headless Chromium driven over the DevTools protocol (chrome-remote-interface): the browser is the
// one installed on the machine (chromium on PATH, or TW_CHROMIUM), never one downloaded for tests.
'use strict';
const {spawn, execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const CDP = require('chrome-remote-interface');

function findChromium() {
  if (process.env.TW_CHROMIUM) return process.env.TW_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', 'command -v "$0"', name], {encoding: 'utf8'}).trim();
    } catch (e) { /* next */ }
  }
  return '';
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls `check` (async, answers a value or a falsy one) until it answers, or fails after `ms`.
async function waitFor(what, check, ms) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(50);
  }
}

class Browser {
  // One browser with its own empty profile; width x height is the window in CSS pixels.
  static async launch({width = 540, height = 960, scale = 1} = {}) {
    const exe = findChromium();
    if (!exe) throw new Error('no chromium on PATH (set TW_CHROMIUM)');
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-chromium-'));
    const args = [
      '--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run', '--no-default-browser-check',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      '--disable-backgrounding-occluded-windows', '--mute-audio', '--remote-debugging-port=0',
      '--remote-debugging-address=127.0.0.1', '--user-data-dir=' + profile,
      `--window-size=${width},${height}`, `--force-device-scale-factor=${scale}`, 'about:blank'];
    // Chromium will not start as root without this; users' runs are not root and keep the sandbox.
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    // A process group of its own, so that closing ends its helper processes too.
    const child = spawn(exe, args, {stdio: ['ignore', 'ignore', 'pipe'], detached: true});
    let stderr = '';
    child.stderr.on('data', (d) => { if (stderr.length < 20000) stderr += d; });
    const portFile = path.join(profile, 'DevToolsActivePort');
    const port = await waitFor('chromium to start (' + exe + ')' , async () => {
      if (child.exitCode !== null) throw new Error('chromium exited: ' + stderr.slice(-2000));
      try { return parseInt(fs.readFileSync(portFile, 'utf8').split('\n')[0], 10); } catch (e) { return 0; }
    }, 30000);
    const b = new Browser();
    b.child = child;
    b.profile = profile;
    b.port = port;
    b.console = [];
    b.waiters = [];
    b.client = await CDP({host: '127.0.0.1', port});
    const {Page, Runtime, Emulation} = b.client;
    Runtime.consoleAPICalled(({type, args: a}) => b.noteLine(type, a.map((x) => x.value ?? x.description ?? '').join(' ')));
    Runtime.exceptionThrown(({exceptionDetails: d}) =>
      b.noteLine('exception', (d.exception && d.exception.description) || d.text));
    await Page.enable();
    await Runtime.enable();
    // A phone-like page: exactly this many CSS pixels at this density, touch events on.
    await Emulation.setDeviceMetricsOverride({width, height, deviceScaleFactor: scale, mobile: true});
    await Emulation.setTouchEmulationEnabled({enabled: true, maxTouchPoints: 1});
    return b;
  }

  noteLine(type, text) {
    this.console.push({type, text});
    if (process.env.TW_WEB_VERBOSE) console.log('[page ' + type + '] ' + text);
    for (const w of this.waiters.slice()) {
      if (w.test(text)) {
        this.waiters.splice(this.waiters.indexOf(w), 1);
        w.resolve(text);
      }
    }
  }

  // The first console line from now on (or already seen since `from`) matching `re`.
  lineMatching(re, ms, from = this.console.length) {
    const seen = this.console.slice(from).find((l) => re.test(l.text));
    if (seen) return Promise.resolve(seen.text);
    return new Promise((resolve, reject) => {
      const w = {test: (t) => re.test(t), resolve};
      this.waiters.push(w);
      setTimeout(() => {
        const i = this.waiters.indexOf(w);
        if (i >= 0) {
          this.waiters.splice(i, 1);
          reject(new Error('no console line matching ' + re + ' within ' + ms + ' ms; last lines:\n' +
                           this.console.slice(-15).map((l) => '  ' + l.type + ': ' + l.text).join('\n')));
        }
      }, ms);
    });
  }

  async open(url) {
    const loaded = this.client.Page.loadEventFired();
    await this.client.Page.navigate({url});
    await loaded;
  }

  async reload() {
    const loaded = this.client.Page.loadEventFired();
    await this.client.Page.reload({ignoreCache: false});
    await loaded;
  }

  // The value of a script expression in the page (awaited when it is a promise).
  async eval(expression) {
    const r = await this.client.Runtime.evaluate({expression, awaitPromise: true, returnByValue: true});
    if (r.exceptionDetails) throw new Error('page script failed: ' + (r.exceptionDetails.exception?.description || r.exceptionDetails.text));
    return r.result.value;
  }

  // One finger down and up at (x, y) in CSS pixels.
  async tap(x, y) {
    const {Input} = this.client;
    await Input.dispatchTouchEvent({type: 'touchStart', touchPoints: [{x, y}]});
    await sleep(60);
    await Input.dispatchTouchEvent({type: 'touchEnd', touchPoints: []});
  }

  async screenshot(file) {
    const {data} = await this.client.Page.captureScreenshot({format: 'png'});
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
  }

  async close() {
    try { await this.client.close(); } catch (e) { /* gone already */ }
    const group = (signal) => { try { process.kill(-this.child.pid, signal); } catch (e) { /* gone */ } };
    const exited = this.child.exitCode !== null ? Promise.resolve() : new Promise((r) => this.child.once('exit', r));
    group('SIGTERM');
    await Promise.race([exited, sleep(5000)]);
    group('SIGKILL');
    try {
      fs.rmSync(this.profile, {recursive: true, force: true, maxRetries: 20, retryDelay: 100});
    } catch (e) {
      console.error('could not remove the browser profile ' + this.profile + ': ' + e.message);
    }
  }
}

module.exports = {Browser, waitFor, sleep, findChromium};
