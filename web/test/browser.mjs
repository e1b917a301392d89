// What the browser smoke test and benchmarks stand on: a static server for build/web/site
// on 127.0.0.1, headless Chromium with software WebGL 2 (SwiftShader), a DevTools-protocol
// client, and a PNG reader for screenshots.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const require = createRequire(import.meta.url);

// node 22 has WebSocket built in, node 20 behind --experimental-websocket; Debian's node-ws
// serves older nodes.
function webSocketClass() {
  if (typeof globalThis.WebSocket === 'function') return globalThis.WebSocket;
  return require('/usr/share/nodejs/ws');
}

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                 '.data': 'application/octet-stream', '.png': 'image/png' };

// Serves `root` on 127.0.0.1 at a free port. Resolves to { url, close }.
export function serve(root) {
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, rel === '/' ? 'index.html' : rel);
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end('not found');
      return;
    }
    const body = fs.readFileSync(file);
    res.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                         'Content-Length': body.length, 'Cache-Control': 'no-store' });
    res.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() });
  }));
}

// Serves `root` with the server tools/web-serve runs (web/serve.py: gzip for browsers that
// take it) on 127.0.0.1 at a free port. Resolves to { url, close }.
export function serveAsPlayers(root) {
  const script = path.join(path.dirname(new URL(import.meta.url).pathname), '..', 'serve.py');
  const child = spawn('/usr/bin/python3', [script, '127.0.0.1', '0', root], { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`web/serve.py did not start: ${text}`)), 10000);
    child.stdout.on('data', (d) => {
      text += d;
      const m = text.match(/port (\d+) /);
      if (m) { clearTimeout(timer); resolve({ url: `http://127.0.0.1:${m[1]}/`, close: () => child.kill() }); }
    });
    child.stderr.on('data', () => {});  // its request log
    child.on('exit', (code) => reject(new Error(`web/serve.py exited (${code}): ${text}`)));
  });
}

// A DevTools-protocol session on one page.
class Session {
  constructor(ws) {
    this.ws = ws;
    this.next = 1;
    this.pending = new Map();
    this.listeners = [];
    ws.onmessage = (event) => {
      const msg = JSON.parse(typeof event.data === 'string' ? event.data : event.data.toString());
      if (msg.id && this.pending.has(msg.id)) {
        const { resolve, reject } = this.pending.get(msg.id);
        this.pending.delete(msg.id);
        if (msg.error) reject(new Error(`${msg.error.message} (${msg.error.code})`));
        else resolve(msg.result);
      } else if (msg.method) {
        for (const l of this.listeners) l(msg.method, msg.params);
      }
    };
  }
  send(method, params = {}) {
    const id = this.next++;
    this.ws.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }
  on(listener) { this.listeners.push(listener); }
  // Evaluates an expression in the page (awaiting a promise) and returns its value.
  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(`in the page: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    return r.result.value;
  }
  close() { this.ws.close(); }
}

// Starts headless Chromium and opens a session on its first page; `extra` adds flags.
export async function launch(extra = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'skyfront-chromium-'));
  const args = ['--headless=new', '--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader',
                '--enable-unsafe-swiftshader', '--remote-debugging-address=127.0.0.1', '--remote-debugging-port=0',
                `--user-data-dir=${profile}`, '--no-first-run', '--no-default-browser-check', '--disable-extensions',
                // As on a phone: sound waits for the first touch.
                '--autoplay-policy=document-user-activation-required',
                '--disable-background-timer-throttling', '--disable-renderer-backgrounding', ...extra, 'about:blank'];
  // Its own process group, so that closing ends its helper processes too.
  const child = spawn('chromium', args, { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const endpoint = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`chromium did not start: ${text.slice(-400)}`)), 30000);
    child.stderr.on('data', (d) => {
      text += d;
      const m = text.match(/DevTools listening on (ws:\/\/[^\s]+)/);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    child.on('exit', (code) => reject(new Error(`chromium exited (${code}): ${text.slice(-400)}`)));
  });
  const port = new URL(endpoint).port;
  let page;
  for (let i = 0; i < 50 && !page; ++i) {
    const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
    page = list.find((t) => t.type === 'page');
    if (!page) await sleep(100);
  }
  if (!page) throw new Error('chromium opened no page');
  const WS = webSocketClass();
  const ws = new WS(page.webSocketDebuggerUrl);
  await new Promise((resolve, reject) => { ws.onopen = resolve; ws.onerror = (e) => reject(new Error(`DevTools: ${e.message || e}`)); });
  const session = new Session(ws);
  const browser = {
    session,
    async close() {
      try { session.close(); } catch {}
      try { process.kill(-child.pid, 'SIGKILL'); } catch {}
      await exited;
      for (let i = 0; i < 20; ++i) {
        try { fs.rmSync(profile, { recursive: true, force: true }); break; } catch { await sleep(100); }
      }
    },
  };
  return browser;
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Waits until `check()` gives a truthy value; returns it, or throws after `ms`.
export async function until(what, check, ms = 15000, every = 50) {
  const end = Date.now() + ms;
  let last;
  while (Date.now() < end) {
    try {
      last = await check();
      if (last) return last;
    } catch (e) { last = e; }
    await sleep(every);
  }
  throw new Error(`timed out waiting for ${what}${last instanceof Error ? `: ${last.message}` : ''}`);
}

// PNG (8-bit RGB or RGBA, no interlace) to { width, height, rgba }.
export function decodePng(buffer) {
  if (buffer.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let at = 8, width = 0, height = 0, type = 0, depth = 0;
  const idat = [];
  while (at < buffer.length) {
    const len = buffer.readUInt32BE(at), kind = buffer.toString('latin1', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + len);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4); depth = body[8]; type = body[9];
      if (body[12] !== 0) throw new Error('interlaced PNGs are not read');
    } else if (kind === 'IDAT') idat.push(body);
    else if (kind === 'IEND') break;
    at += 12 + len;
  }
  const channels = { 2: 3, 6: 4 }[type];
  if (depth !== 8 || !channels) throw new Error(`PNG type ${type}/${depth} is not read`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, rgba = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride), line = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? line[x - channels] : 0, b = prev[x], c = x >= channels ? prev[x - channels] : 0;
      let p;
      switch (filter) {
        case 0: p = 0; break;
        case 1: p = a; break;
        case 2: p = b; break;
        case 3: p = (a + b) >> 1; break;
        case 4: { const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
                  p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c; break; }
        default: throw new Error(`bad PNG filter ${filter}`);
      }
      line[x] = (src[x] + p) & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let ch = 0; ch < 4; ++ch) rgba[(y * width + x) * 4 + ch] = ch < channels ? line[x * channels + ch] : 255;
    }
    [prev, line] = [line, prev];
  }
  return { width, height, rgba };
}
