// Browser benchmarks beside the desktop build, in one run: download size (raw and gzip),
// page start to the first menu frame, level 1 frame time in headless Chromium (software
// WebGL 2) at 1280x720 and on a phone's 844x390 at 3x, and simulation time per frame.
// Prints a Markdown table.
//
//   node web/test/bench.mjs SITE_DIR NATIVE_SKYFRONT
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import { launch, serve, sleep, until } from './browser.mjs';

const [site, native] = process.argv.slice(2).map((p) => path.resolve(p));
if (!site || !native) {
  console.error('usage: node web/test/bench.mjs SITE_DIR NATIVE_SKYFRONT');
  process.exit(2);
}
const kFrames = 600;  // frames of level 1 timed (10 s at 60 a second), after the first 60
const median = (v) => { const s = [...v].sort((a, b) => a - b); return s.length ? s[Math.floor(s.length / 2)] : NaN; };
const mean = (v) => v.reduce((a, b) => a + b, 0) / Math.max(1, v.length);
const mb = (n) => `${(n / 1048576).toFixed(2)} MB`;
const f = (v, d = 2) => Number.isFinite(v) ? v.toFixed(d) : '–';

// --- Download.
let raw = 0, gz = 0;
const files = [];
for (const f of ['index.html', 'skyfront.js', 'skyfront.wasm', 'skyfront.data']) {
  const body = fs.readFileSync(path.join(site, f));
  const packed = zlib.gzipSync(body, { level: 9 }).length;
  raw += body.length;
  gz += packed;
  files.push(`${f} ${(body.length / 1024).toFixed(0)} KB (${(packed / 1024).toFixed(0)} KB gzip)`);
}

const server = await serve(site);
const browser = await launch();
const page = browser.session;
await page.send('Page.enable');
await page.send('Network.enable');
await page.send('Network.setCacheDisabled', { cacheDisabled: true });

async function open(url, metrics) {
  await page.send('Emulation.setDeviceMetricsOverride', metrics);
  await page.send('Page.navigate', { url });
  return until('the first frame', () => page.eval('window.Module && Module.firstFrameAt ? Module.firstFrameAt - Module.startedAt : 0'), 60000);
}

// --- Page start to the first menu frame: each load from the server, no browser cache.
const desktop = { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false };
const phone = { width: 844, height: 390, deviceScaleFactor: 3, mobile: true };
const starts = [], steps = [];
const kSteps = ['dataAt', 'compiledAt', 'instantiatedAt', 'mainAt', 'openedAt', 'firstFrameAt'];
for (let i = 0; i < 5; ++i) {
  starts.push(await open(server.url, desktop));
  steps.push(await page.eval(`JSON.stringify(${JSON.stringify(kSteps)}.map((k) => Module[k] - Module.startedAt))`).then(JSON.parse));
}
// Where the start-up goes (medians of the five): each step's time since the page started.
const stepText = kSteps.map((k, i) => `${k.replace(/At$/, '')} ${f(median(steps.map((s) => s[i])), 0)} ms`).join(', ');

// --- Level 1 in the browser: the same scripted run as the desktop's, paced by the browser.
async function level(metrics) {
  const args = ['run', '--scene', '1', '--seed', '5', '--screenshot', '/tmp/end.png', '--screenshot-frame', String(kFrames + 60),
                '--prefs-dir', '/tmp/prefs', '--width', String(metrics.width), '--height', String(metrics.height)];
  await open(`${server.url}?args=${encodeURIComponent(args.join(' '))}`, metrics);
  // Frame intervals from the browser's own animation clock; the game's CPU times per frame.
  await page.eval(`(() => {
    window.benchFrames = []; window.benchCpu = [];
    const read = () => JSON.parse(UTF8ToString(Module._skyfront_probe()));
    let last = 0;
    const tick = (t) => {
      const s = read();
      if (s.frame > 60) { if (last) benchFrames.push(t - last); benchCpu.push([s.sim_ms, s.draw_ms]); }
      last = s.frame > 60 ? t : 0;
      if (Module.exitCode === undefined) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  })()`);
  await until('the end of the run', () => page.eval('Module.exitCode !== undefined'), 120000, 200);
  const frames = await page.eval('benchFrames'), cpu = await page.eval('benchCpu');
  const canvas = await page.eval('[Module.canvas.width, Module.canvas.height]');
  return { frame: median(frames), p95: [...frames].sort((a, b) => a - b)[Math.floor(frames.length * 0.95)],
           fps: 1000 / mean(frames), sim: mean(cpu.map((c) => c[0])), draw: mean(cpu.map((c) => c[1])), canvas };
}
const big = await level(desktop);
const small = await level(phone);
await browser.close();
server.close();

// --- The desktop build, same run, offscreen under Mesa's software GL (not paced).
const prefsDir = fs.mkdtempSync(path.join(os.tmpdir(), 'skyfront-prefs-'));
const text = execFileSync(native, ['run', '--scene', '1', '--seed', '5', '--screenshot', path.join(prefsDir, 'end.png'),
                                   '--screenshot-frame', String(kFrames + 60), '--prefs-dir', prefsDir], { encoding: 'utf8' });
fs.rmSync(prefsDir, { recursive: true, force: true });
const m = text.match(/simulation ([\d.]+) ms .*drawing ([\d.]+) ms/);
const nativeSim = m ? Number(m[1]) : NaN, nativeDraw = m ? Number(m[2]) : NaN;

console.log(`| measure | browser (headless Chromium, SwiftShader WebGL 2) | desktop (offscreen, Mesa llvmpipe) |
|---|---|---|
| download | ${mb(raw)} raw, ${mb(gz)} gzip | – |
| page start to first menu frame (median of 5, no cache) | ${f(median(starts), 0)} ms (${starts.map((s) => s.toFixed(0)).join(', ')}) | – |
| level 1 at 1280×720: frame time (median, 95th percentile) | ${f(big.frame, 1)} ms, ${f(big.p95, 1)} ms (${f(big.fps, 0)} frames/s) | ${f(nativeSim + nativeDraw)} ms unpaced |
| level 1 at 1280×720: CPU drawing per frame | ${f(big.draw)} ms | ${f(nativeDraw)} ms |
| level 1 at 844×390 ×3 (buffer ${small.canvas.join('×')}): frame time | ${f(small.frame, 1)} ms, ${f(small.p95, 1)} ms (${f(small.fps, 0)} frames/s) | – |
| level 1 at 844×390 ×3: CPU drawing per frame | ${f(small.draw)} ms | – |
| simulation per frame (level 1, 1280×720) | ${f(big.sim)} ms | ${f(nativeSim)} ms |

Files: ${files.join('; ')}.
Start-up (medians, ms since the page started): ${stepText}.
Load: ${os.loadavg().map((l) => l.toFixed(1)).join(' ')} on ${os.cpus().length} cores.`);
