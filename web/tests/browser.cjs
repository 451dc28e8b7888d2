'use strict';
// Headless Chromium driven over its DevTools pipe: pages opened from disk,
// real key events typed into them, what they show read back. Node's own
// modules only.
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

// The key events a US keyboard sends for one key of the key notation.
const named = {
  Enter: ['Enter', 'Enter', 13, '\r'], Esc: ['Escape', 'Escape', 27], Tab: ['Tab', 'Tab', 9],
  BS: ['Backspace', 'Backspace', 8], Space: [' ', 'Space', 32, ' '], Up: ['ArrowUp', 'ArrowUp', 38],
  Down: ['ArrowDown', 'ArrowDown', 40], Left: ['ArrowLeft', 'ArrowLeft', 37],
  Right: ['ArrowRight', 'ArrowRight', 39], Home: ['Home', 'Home', 36], End: ['End', 'End', 35],
  PgUp: ['PageUp', 'PageUp', 33], PgDn: ['PageDown', 'PageDown', 34],
  Ins: ['Insert', 'Insert', 45], Del: ['Delete', 'Delete', 46],
};
for (let n = 1; n <= 10; ++n) named['F' + n] = ['F' + n, 'F' + n, 111 + n];
const shifted = {'!': '1', '@': '2', '#': '3', '$': '4', '%': '5', '^': '6', '&': '7', '*': '8',
  '(': '9', ')': '0', '_': '-', '+': '=', '{': '[', '}': ']', ':': ';', '"': "'", '~': '`',
  '|': '\\', '<': ',', '>': '.', '?': '/'};
const codes = {'-': ['Minus', 189], '=': ['Equal', 187], '[': ['BracketLeft', 219],
  ']': ['BracketRight', 221], ';': ['Semicolon', 186], "'": ['Quote', 222], '`': ['Backquote', 192],
  '\\': ['Backslash', 220], ',': ['Comma', 188], '.': ['Period', 190], '/': ['Slash', 191]};

// "<S-Tab>", "<A-x>", "<C-F1>", "<Enter>" or one character: its key events' fields.
function keyOf(token) {
  let modifiers = 0, name = token;
  const m = /^<([ACS])-(.+)>$/.exec(token);
  if (m) { modifiers = {A: 1, C: 2, S: 8}[m[1]]; name = m[2]; } else if (token.startsWith('<')) name = token.slice(1, -1);
  if (token.length > 1) {
    const k = named[name] || (name.length === 1 ? keyOf(name) : null);
    if (!k) throw new Error('no key ' + token);
    if (!Array.isArray(k)) return {...k, modifiers: k.modifiers | modifiers, text: modifiers ? '' : k.text};
    const [key, code, vk, text] = k;
    return {key, code, windowsVirtualKeyCode: vk, text: modifiers ? '' : text || '', modifiers};
  }
  const c = token;
  const base = shifted[c] || c.toLowerCase();
  const shift = !!shifted[c] || (c !== c.toLowerCase());
  let code, vk;
  if (/[a-z]/.test(base)) { code = 'Key' + base.toUpperCase(); vk = base.toUpperCase().charCodeAt(0); }
  else if (/[0-9]/.test(base)) { code = 'Digit' + base; vk = base.charCodeAt(0); }
  else if (base === ' ') { code = 'Space'; vk = 32; }
  else [code, vk] = codes[base];
  return {key: c, code, windowsVirtualKeyCode: vk, text: c, modifiers: shift ? 8 : 0};
}

// The notation's tokens: "<Name>" or one character.
function tokens(keys) {
  return keys.match(/<[^>]+>|[^<]/gu) || [];
}

class Browser {
  static async launch() {
    const chromium = process.env.CHROMIUM || 'chromium';
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'corvana-chromium-'));
    const child = spawn(chromium, ['--headless=new', '--remote-debugging-pipe', '--no-sandbox',
      '--no-first-run', '--no-default-browser-check', '--disable-gpu', '--mute-audio',
      '--allow-file-access-from-files', '--user-data-dir=' + profile, '--window-size=1280,800',
      'about:blank'], {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
    const b = new Browser(child, profile);
    await b.send('Target.setDiscoverTargets', {discover: true});
    return b;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    let buffer = '';
    child.stdio[4].on('data', chunk => {
      buffer += chunk.toString('utf8');
      for (let end; (end = buffer.indexOf('\0')) >= 0;) {
        const message = JSON.parse(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
        if (message.id && this.pending.has(message.id)) {
          const {resolve, reject} = this.pending.get(message.id);
          this.pending.delete(message.id);
          if (message.error) reject(new Error(message.error.message)); else resolve(message.result);
        } else {
          for (const l of this.listeners) l(message);
        }
      }
    });
    this.stderr = '';
    child.stderr.on('data', d => { this.stderr += d; });
    // A browser that could not start or died answers nothing more: say why.
    child.on('exit', code => {
      for (const {reject} of this.pending.values())
        reject(new Error(`Chromium ended (${code}): ${this.stderr.slice(-2000)}`));
      this.pending.clear();
    });
    child.on('error', e => { this.stderr += String(e); });
    child.stdio[3].on('error', () => {});  // the exit above tells of it
  }

  send(method, params = {}, sessionId) {
    const id = this.nextId++;
    const message = {id, method, params};
    if (sessionId) message.sessionId = sessionId;
    this.child.stdio[3].write(JSON.stringify(message) + '\0');
    return new Promise((resolve, reject) => this.pending.set(id, {resolve, reject}));
  }

  async newPage() {
    const {targetId} = await this.send('Target.createTarget', {url: 'about:blank'});
    const {sessionId} = await this.send('Target.attachToTarget', {targetId, flatten: true});
    const page = new Page(this, sessionId, targetId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    return page;
  }

  // The processor time, in ms, the browser's processes of each kind ('renderer', 'GPU',
  // 'browser', ...) have taken so far: from each thread's scheduler statistics where Linux
  // shows them, which count in nanoseconds, else as DevTools counts it, in 10 ms.
  async processorTime() {
    const {processInfo} = await this.send('SystemInfo.getProcessInfo');
    const time = {};
    for (const p of processInfo) {
      let ms = p.cpuTime * 1000;
      try {
        const tasks = `/proc/${p.id}/task`;
        ms = fs.readdirSync(tasks).reduce((sum, thread) =>
          sum + +fs.readFileSync(`${tasks}/${thread}/schedstat`, 'utf8').split(' ')[0] / 1e6, 0);
      } catch {}
      time[p.type] = (time[p.type] || 0) + ms;
    }
    return time;
  }

  async close() {
    const exited = new Promise(r => this.child.once('exit', r));
    await this.send('Browser.close').catch(() => this.child.kill());
    await exited;
    // Its helper processes may still be letting go of the profile.
    fs.rmSync(this.profile, {recursive: true, force: true, maxRetries: 20, retryDelay: 50});
  }
}

class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.errors = [];
    browser.listeners.push(m => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.exceptionThrown') this.errors.push(m.params.exceptionDetails);
      // A person who asked for it says yes to the page's question.
      if (m.method === 'Page.javascriptDialogOpening') this.send('Page.handleJavaScriptDialog', {accept: true});
    });
  }

  send(method, params) { return this.browser.send(method, params, this.sessionId); }

  // The next load of the page.
  loaded() {
    return new Promise(resolve => {
      const l = m => {
        if (m.sessionId === this.sessionId && m.method === 'Page.loadEventFired') {
          this.browser.listeners.splice(this.browser.listeners.indexOf(l), 1);
          resolve();
        }
      };
      this.browser.listeners.push(l);
    });
  }

  // Opens the page and waits until it has loaded.
  async open(url) {
    const loaded = this.loaded();
    await this.send('Page.navigate', {url});
    await loaded;
  }

  async reload() {
    const loaded = this.loaded();
    await this.send('Page.reload');
    await loaded;
  }

  // Clicks the element of the selector as a person would, then waits until
  // the page has loaded again when `reloads`.
  async click(selector, reloads) {
    const loaded = reloads && this.loaded();
    const box = await this.eval(`(() => { const r = document.querySelector(${JSON.stringify(selector)})
      .getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
    for (const type of ['mousePressed', 'mouseReleased'])
      await this.send('Input.dispatchMouseEvent', {type, x: box[0], y: box[1], button: 'left', clickCount: 1});
    if (reloads) await loaded;
  }

  // The value of a page expression (awaited when it is a promise).
  async eval(expression) {
    const r = await this.send('Runtime.evaluate', {expression, returnByValue: true, awaitPromise: true});
    if (r.exceptionDetails) throw new Error(expression + ': ' + JSON.stringify(r.exceptionDetails));
    return r.result.value;
  }

  // Waits until the expression is true, or throws after `ms`.
  async waitFor(expression, ms = 10000) {
    const until = Date.now() + ms;
    for (;;) {
      if (await this.eval(expression)) return;
      if (Date.now() > until) throw new Error('timed out waiting for ' + expression);
      await new Promise(r => setTimeout(r, 20));
    }
  }

  // Types the keys of the notation, each a key press as a keyboard sends it,
  // waiting after each key until the program waits for the next one. Keys
  // left when the program has ended are not typed, as a headless run drops them.
  async type(keys) {
    for (const t of tokens(keys)) {
      if (await this.eval('corvanaPage.exitStatus() !== null')) return;
      const k = keyOf(t);
      await this.send('Input.dispatchKeyEvent', {type: k.text ? 'keyDown' : 'rawKeyDown', ...k});
      await this.send('Input.dispatchKeyEvent', {type: 'keyUp', ...k, text: undefined});
      await this.settle();
    }
  }

  // Until the program waits for a key or has ended.
  async settle() {
    await this.waitFor('corvanaPage.waiting() || corvanaPage.exitStatus() !== null');
  }

  // What `ms` of the page left alone costs, in ms of processor time: the renderer's processes
  // (its scripts, style, layout, painting, compositing), the GPU process's (which draws the
  // frames), and of the renderer's main thread, its tasks and its scripts.
  async idleCost(ms) {
    await this.send('Performance.enable');
    const metrics = async () => Object.fromEntries((await this.send('Performance.getMetrics'))
      .metrics.map(m => [m.name, m.value * 1000]));
    const before = [await this.browser.processorTime(), await metrics()];
    await new Promise(r => setTimeout(r, ms));
    const after = [await this.browser.processorTime(), await metrics()];
    return {renderer: after[0].renderer - before[0].renderer, gpu: (after[0].GPU || 0) - (before[0].GPU || 0),
            tasks: after[1].TaskDuration - before[1].TaskDuration,
            scripts: after[1].ScriptDuration - before[1].ScriptDuration};
  }

  async screenshot(file) {
    const {data} = await this.send('Page.captureScreenshot', {format: 'png'});
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
  }
}

module.exports = {Browser, tokens, keyOf};
