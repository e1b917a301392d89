// The browser build in a real browser: headless Chromium with software WebGL 2, driven over
// the DevTools protocol with a phone's screen and fingers. Prints "N passed, N failed" and
// exits non-zero on any failure.
//
//   node web/test/smoke.mjs SITE_DIR NATIVE_SKYFRONT OUT_DIR
//
// SITE_DIR is build/web/site, NATIVE_SKYFRONT the desktop program (for the same scripted
// frame drawn natively), OUT_DIR receives the screenshots (look at them).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { decodePng, launch, serveAsPlayers, sleep, until } from './browser.mjs';

const [site, native, out] = process.argv.slice(2).map((p) => path.resolve(p));
if (!site || !native || !out) {
  console.error('usage: node web/test/smoke.mjs SITE_DIR NATIVE_SKYFRONT OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(out, { recursive: true });

const phone = { width: 844, height: 390, deviceScaleFactor: 3, mobile: true,
                screenOrientation: { type: 'landscapePrimary', angle: 90 } };
let passed = 0, failed = 0;
const check = (name, ok, detail = '') => {
  if (ok) ++passed; else ++failed;
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ` — ${detail}` : ''}`);
  return ok;
};

const server = await serveAsPlayers(site);  // what tools/web-serve runs
// The phone is played with the level's random choices fixed (the page's ?seed=N), so every run
// flies into the same field and a check never meets a rock that happened to be in the way.
const played = `${server.url}?seed=5`;
const browser = await launch();
const page = browser.session;
const problems = [];
const consoleLog = fs.createWriteStream(path.join(out, 'console.log'));
page.on((method, params) => {
  if (method === 'Runtime.consoleAPICalled') consoleLog.write(`${params.type}: ${params.args.map((a) => a.value ?? a.description).join(' ')}\n`);
  if (method === 'Page.frameNavigated' && !params.frame.parentId) consoleLog.write(`--- ${params.frame.url}\n`);
  if (method === 'Runtime.exceptionThrown') problems.push(params.exceptionDetails.exception?.description || params.exceptionDetails.text);
  if (method === 'Runtime.consoleAPICalled' && params.type === 'error') problems.push(params.args.map((a) => a.value ?? a.description).join(' '));
});
// What the program's download took on the wire (the server compresses it).
const wasmRequests = new Map();
let wasmWire = null;
page.on((method, params) => {
  if (method === 'Network.responseReceived' && params.response.url.endsWith('/skyfront.wasm')) wasmRequests.set(params.requestId, params.response.headers);
  if (method === 'Network.loadingFinished' && wasmRequests.has(params.requestId) && !wasmWire)
    wasmWire = { bytes: params.encodedDataLength, headers: wasmRequests.get(params.requestId) };
});
await page.send('Runtime.enable');
await page.send('Page.enable');
await page.send('Network.enable');
// What reaches the speakers: every node SDL connects to the output goes through an analyser
// first, so the test can tell sound from silence (the loudest sample over a while).
await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `(() => {
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function(dest, ...rest) {
    if (!(dest instanceof AudioDestinationNode) || this instanceof AnalyserNode) return connect.call(this, dest, ...rest);
    const ctx = dest.context;
    if (!ctx.skyfrontAnalyser) { ctx.skyfrontAnalyser = ctx.createAnalyser(); connect.call(ctx.skyfrontAnalyser, dest); window.skyfrontAudio = ctx; }
    return connect.call(this, ctx.skyfrontAnalyser, ...rest);
  };
})();` });
const loudest = (ms) => page.eval(`(async () => {
  const a = window.skyfrontAudio && skyfrontAudio.skyfrontAnalyser;
  if (!a) return -1;
  const samples = new Float32Array(a.fftSize), end = performance.now() + ${ms};
  let peak = 0;
  while (performance.now() < end) {
    a.getFloatTimeDomainData(samples);
    for (const v of samples) peak = Math.max(peak, Math.abs(v));
    await new Promise((r) => setTimeout(r, 20));
  }
  return peak;
})()`);
// The tab hidden (the player went to another tab or app) or shown again, as the browser
// tells the page.
const tabHidden = (hidden) => page.eval(`(() => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => ${hidden} });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => '${hidden ? 'hidden' : 'visible'}' });
  document.dispatchEvent(new Event('visibilitychange'));
})()`);

const probe = () => page.eval('Module._skyfront_probe ? JSON.parse(UTF8ToString(Module._skyfront_probe())) : null');
// A control by its caption; a menu button's caption may start with an icon ("\u25b6 PLAY"),
// but an exact caption wins ("\u25c0" is the pad, not "TURN \u25c0").
const control = (state, caption) => state.controls.find((c) => c.caption === caption && c.visible) ||
  state.controls.find((c) => c.caption.endsWith(` ${caption}`) && c.visible);
// The centre of a control, in CSS pixels of the page (the HUD's rects are 0..1 of the screen).
const centre = (c, metrics) => ({ x: (c.rect[0] + c.rect[2] / 2) * metrics.width, y: (c.rect[1] + c.rect[3] / 2) * metrics.height });
let touchId = 1;
async function touch(points, type) {
  await page.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : points.map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 4, radiusY: 4, force: 1 })),
  });
}
// A tap held until a frame has seen the finger on the control (a slow software-rendered
// frame can outlast a quick tap), then lifted.
async function tap(c, metrics) {
  await closeAdvert(metrics);
  const p = { ...centre(c, metrics), id: touchId++ };
  await touch([p], 'touchStart');
  await sleep(80);
  await until(`"${c.caption}" held`, async () => {
    const s = await probe();
    return s && (s.controls.some((x) => x.path === c.path && x.held) || !s.controls.some((x) => x.path === c.path));
  }, 1500).catch(() => {});
  await touch([p], 'touchEnd');
}
// A tap shorter than a frame, as a quick finger gives: touchStart and touchEnd sent back to
// back, so both reach the page before its next frame.
async function quickTap(c, metrics) {
  await closeAdvert(metrics);
  const p = { ...centre(c, metrics), id: touchId++ };
  await Promise.all([touch([p], 'touchStart'), touch([p], 'touchEnd')]);
}
// The page's full-screen button in 0..1 of the page (null while hidden), and what of the
// HUD (visible controls, gauges) it covers.
const fullscreenRect = () => page.eval(`(() => { const e = document.getElementById('fullscreen');
  if (getComputedStyle(e).display == 'none') return null;
  const r = e.getBoundingClientRect(); return [r.left / innerWidth, r.top / innerHeight, r.width / innerWidth, r.height / innerHeight]; })()`);
const overlaps = (a, b) => a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
async function coveredByFullscreen(s) {
  const button = await fullscreenRect();
  if (!button) return { button, covered: [] };
  const hud = [...s.controls.filter((c) => c.visible).map((c) => [c.caption, c.rect]), ...Object.entries(s.gauge_rects || {})];
  return { button, covered: hud.filter(([, r]) => overlaps(button, r)).map(([name]) => name) };
}
// How bright a control's caption is in a screenshot (the page is `metrics` CSS pixels): the
// brightest 2 % of its face's middle, where the caption is drawn.
function captionBrightness(image, c, metrics) {
  const sx = image.width / metrics.width, sy = image.height / metrics.height, values = [];
  const x0 = Math.round((c.rect[0] + c.rect[2] * 0.2) * metrics.width * sx), x1 = Math.round((c.rect[0] + c.rect[2] * 0.8) * metrics.width * sx);
  const y0 = Math.round((c.rect[1] + c.rect[3] * 0.2) * metrics.height * sy), y1 = Math.round((c.rect[1] + c.rect[3] * 0.8) * metrics.height * sy);
  for (let y = y0; y < y1; y += 2) for (let x = x0; x < x1; x += 2) {
    const i = (y * image.width + x) * 4;
    values.push((image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2]) / 3);
  }
  values.sort((a, b) => a - b);
  return values.length ? values[Math.floor(values.length * 0.98)] : 0;
}
const panelControl = (s, name) => s.controls.find((c) => c.path.endsWith(`/${name}`) && c.visible);
// The simulated advert network shows an interstitial on every second visit to the menu, and
// the controls under it wait: close it with its own control once it may be skipped.
const kAdvertClose = { caption: 'advert close', path: '', rect: [0.74, 0.05, 0.23, 0.12] };  // app/window_view.h
let advertsClosed = 0;
async function closeAdvert(metrics) {
  for (let i = 0; i < 3; ++i) {
    const s = await probe();
    if (!s || !s.advert || !s.advert.active) return;
    await until('an advert that can be closed', async () => { const a = (await probe()).advert; return !a.active || a.can_skip || a.rewarded; }, 15000);
    const p = { ...centre(kAdvertClose, metrics), id: touchId++ };
    await touch([p], 'touchStart');
    await sleep(250);
    await touch([p], 'touchEnd');
    await until('the advert gone', async () => !(await probe()).advert.active, 3000).catch(() => {});
    ++advertsClosed;
    consoleLog.write(`(test: closed an advert: ${JSON.stringify((await probe()).advert)})\n`);
  }
}
async function screenshot(name) {
  const shot = await page.send('Page.captureScreenshot', { format: 'png' });
  const buffer = Buffer.from(shot.data, 'base64');
  fs.writeFileSync(path.join(out, name), buffer);
  return decodePng(buffer);
}
// Not blank, like the desktop check: many colours, and no one colour covering the frame.
function drawn(image) {
  const counts = new Map();
  for (let i = 0; i < image.rgba.length; i += 4 * 7) {
    const key = (image.rgba[i] >> 3) << 10 | (image.rgba[i + 1] >> 3) << 5 | image.rgba[i + 2] >> 3;
    counts.set(key, (counts.get(key) || 0) + 1);
  }
  const samples = image.rgba.length / (4 * 7);
  return { colours: counts.size, top: Math.max(...counts.values()) / samples };
}
async function open(url, metrics) {
  await page.send('Emulation.setDeviceMetricsOverride', metrics);
  await page.send('Emulation.setTouchEmulationEnabled', { enabled: !!metrics.mobile, maxTouchPoints: 5 });
  await page.send('Page.navigate', { url });
  return until('the first frame', () => page.eval('window.Module && Module.firstFrameAt ? Module.firstFrameAt - Module.startedAt : 0'), 60000);
}

// Display frames a second, and world frames a second over the display frames that came
// within 60 ms of the one before (a longer stall on a loaded machine owes more than the four
// frames the pacer runs at once, and it drops the rest by design), over three seconds.
const rates = (session) => session.eval(`(async () => {
  const frame = () => JSON.parse(UTF8ToString(Module._skyfront_probe())).frame;
  let shown = 0, on = true, last = null, frames = 0, span = 0;
  const tick = (t) => {
    const f = frame();
    ++shown;
    if (last && t - last.t <= 60) { frames += f - last.f; span += t - last.t; }
    last = { t, f };
    if (on) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const start = performance.now();
  await new Promise((r) => setTimeout(r, 3000));
  on = false;
  return { display: shown / ((performance.now() - start) / 1000), world: frames / (span / 1000), span: span / 1000 };
})()`);
const sixty = (r) => r.span > 0.5 && r.world > 57 && r.world < 63;
const rateText = (r) => `${r.world.toFixed(1)} world frames a second (over ${r.span.toFixed(1)} s) on a display drawing ${r.display.toFixed(0)} a second`;

try {
  // --- The menu on a phone.
  const firstFrameMs = await open(played, phone);
  check('page loads and the game draws its first frame', firstFrameMs > 0, `${firstFrameMs.toFixed(0)} ms after the page started`);
  // The page's start-up: the program compiled while it downloaded, the runtime's script ran
  // once the data was in, then main, the game opened, the first frame.
  const marks = await page.eval(`JSON.stringify(['dataAt', 'compiledAt', 'instantiatedAt', 'mainAt', 'openedAt', 'firstFrameAt']
    .map((k) => [k.replace(/At$/, ''), Math.round(Module[k] - Module.startedAt)]))`);
  const steps = JSON.parse(marks);
  check('start-up runs in order: data and the compiled program, then main, the game, the first frame',
        steps.every(([, t], i) => Number.isFinite(t) && (i < 2 || t >= steps[i - 1][1])), steps.map(([k, t]) => `${k} ${t} ms`).join(', '));
  const wasmSize = fs.statSync(path.join(site, 'skyfront.wasm')).size;
  const encoding = wasmWire && Object.entries(wasmWire.headers).find(([k]) => k.toLowerCase() === 'content-encoding');
  check('the server sends the program compressed', !!wasmWire && encoding && encoding[1] === 'gzip' && wasmWire.bytes < wasmSize / 2,
        wasmWire ? `${(wasmWire.bytes / 1024).toFixed(0)} KB on the wire for ${(wasmSize / 1024).toFixed(0)} KB (${encoding ? encoding[1] : 'no encoding'})` : 'no download seen');
  const canvas = await page.eval('[Module.canvas.width, Module.canvas.height, innerWidth, innerHeight, scrollX, scrollY]');
  check('canvas fills the screen with the drawing buffer capped at 2x', canvas[0] === 844 * 2 && canvas[1] === 390 * 2 &&
        canvas[2] === 844 && canvas[3] === 390, `buffer ${canvas[0]}x${canvas[1]} for ${canvas[2]}x${canvas[3]} CSS pixels at 3x`);
  let state = await until('the main menu', async () => { const s = await probe(); return s && s.scene === 'mainmenu' && control(s, 'PLAY') ? s : null; });
  await sleep(300);
  const menu = drawn(await screenshot('menu-phone.png'));
  check('the menu draws (screenshot not blank)', menu.colours > 40 && menu.top < 0.9, `${menu.colours} colours, the commonest covers ${(menu.top * 100).toFixed(0)} %`);
  // Each GL state read-back waits for the GPU process: none may happen in a frame.
  const reads = await page.eval(`(async () => {
    const gl = Module.canvas.getContext('webgl2'), counts = {};
    const names = ['getParameter', 'isEnabled', 'getError', 'getProgramParameter', 'getShaderParameter', 'readPixels'];
    const saved = names.map((n) => gl[n]);
    names.forEach((n, i) => { gl[n] = function() { counts[n] = (counts[n] || 0) + 1; return saved[i].apply(gl, arguments); }; });
    gl.getError();  // the counting itself works: this one is taken off below
    const watching = counts.getError === 1;
    delete counts.getError;
    const from = JSON.parse(UTF8ToString(Module._skyfront_probe())).frame;
    await new Promise((r) => setTimeout(r, 1000));
    const to = JSON.parse(UTF8ToString(Module._skyfront_probe())).frame;
    names.forEach((n, i) => { gl[n] = saved[i]; });
    return { frames: to - from, counts, watching };
  })()`);
  const readCount = Object.values(reads.counts).reduce((a, b) => a + b, 0);
  check('no GL state is read back during frames', reads.watching && reads.frames > 0 && readCount === 0,
        `${readCount} reads over ${reads.frames} frames ${JSON.stringify(reads.counts)}`);
  const audioBefore = await page.eval('Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none"');
  const menuCover = await coveredByFullscreen(state);

  // --- SETTINGS by quick taps (each shorter than a frame): every tap counts, and the effects
  // volume's ▶ at 100 % looks disabled and does nothing until ◀ moves the value off it.
  await quickTap(control(state, 'SETTINGS'), phone);
  state = await until('the settings panel', async () => { const s = await probe(); return panelControl(s, 'Back') ? s : null; }, 5000).catch(() => null);
  if (check('a quick tap on SETTINGS opens the settings panel', !!state)) {
    await sleep(300);
    const panel = await screenshot('settings-phone.png');
    const up = panelControl(state, 'EffectsUp'), down = panelControl(state, 'EffectsDown');
    const dim = captionBrightness(panel, up, phone), lit = captionBrightness(panel, down, phone);
    const effects = (s) => s.prefs.efektsesi ?? 100;
    const steps = [];
    const quick = async (name, want) => {
      await quickTap(panelControl(await probe(), name), phone);
      const s = await until(`effects at ${want}`, async () => { const s = await probe(); return effects(s) === want ? s : null; }, 2000).catch(() => probe());
      await sleep(name === 'EffectsUp' && want === 100 ? 300 : 0);  // a press that did nothing has had its frames
      const t = await probe();
      steps.push(`${name} -> ${effects(t)}${panelControl(t, 'EffectsUp').disabled ? ' (▶ disabled)' : ''}`);
      return t;
    };
    let t = await quick('EffectsUp', 100);
    const refused = effects(t) === 100 && panelControl(t, 'EffectsUp').disabled;
    t = await quick('EffectsDown', 90);
    const movedOff = effects(t) === 90 && !panelControl(t, 'EffectsUp').disabled;
    t = await quick('EffectsUp', 100);
    const backAtLimit = effects(t) === 100 && panelControl(t, 'EffectsUp').disabled;
    check('a value at its limit: its ▶ looks disabled, a tap on it does nothing, quick taps on ◀ and ▶ each count',
          up.disabled && !down.disabled && dim < lit * 0.8 && refused && movedOff && backAtLimit,
          `▶'s caption ${dim.toFixed(0)} bright against ◀'s ${lit.toFixed(0)}; ${steps.join(', ')}`);
    // The controls at their other limits for the rest of the run: left-handed, and the pads
    // at their least size (each quick tap on ◀ counts, down to where it is disabled).
    await quickTap(panelControl(t, 'LeftHanded'), phone);
    t = await until('left-handed', async () => { const s = await probe(); return s.prefs.solak === 1 ? s : null; }, 2000).catch(() => probe());
    for (let i = 0; i < 10 && !panelControl(t, 'PadSizeDown').disabled; ++i) {
      const was = t.prefs.pedboyu ?? 100;
      await quickTap(panelControl(t, 'PadSizeDown'), phone);
      t = await until('a smaller pad size', async () => { const s = await probe(); return (s.prefs.pedboyu ?? 100) < was ? s : null; }, 2000).catch(() => probe());
    }
    check('quick taps set left-handed and the least pad size', t.prefs.solak === 1 && t.prefs.pedboyu === 70 && panelControl(t, 'PadSizeDown').disabled,
          `left-handed ${t.prefs.solak}, pad size ${t.prefs.pedboyu} %${panelControl(t, 'PadSizeDown').disabled ? ' (◀ disabled)' : ''}`);
    await quickTap(panelControl(t, 'Back'), phone);
    state = await until('the menu again', async () => { const s = await probe(); return control(s, 'PLAY') && !panelControl(s, 'Back') ? s : null; }, 5000).catch(() => null);
    check('a quick tap on BACK returns to the menu', !!state);
  }
  state = state || await probe();

  // --- A touch on PLAY starts level 1; sound has started with the first touch.
  await tap(control(state, 'PLAY'), phone);
  state = await until('level 1', async () => { const s = await probe(); return s && s.scene === '1' && s.player ? s : null; }, 20000).catch((e) => (check('a touch on PLAY starts level 1', false, e.message), null));
  if (state) check('a touch on PLAY starts level 1', true, `scene "${state.scene}"`);
  const audioAfter = await until('sound running', () => page.eval('Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state == "running" ? "running" : ""'), 3000)
    .catch(() => page.eval('Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none"'));
  check('audio waits for the first touch and starts with it', audioBefore === 'suspended' && audioAfter === 'running', `${audioBefore} before, ${audioAfter} after`);

  if (state) {
    await sleep(1500);
    state = await probe();
    await screenshot('level1-phone.png');
    const levelCover = await coveredByFullscreen(state);
    check('the full-screen button covers nothing of the menu or the level', menuCover.button && !menuCover.covered.length && !levelCover.covered.length,
          `button at ${JSON.stringify(menuCover.button?.map((v) => +v.toFixed(3)))}; covers ${[...menuCover.covered, ...levelCover.covered].join(', ') || 'nothing'}`);
    // --- Two fingers held at once: forward and FIRE both act.
    await closeAdvert(phone);
    const up = control(state, '\u25b2'), fire = control(state, 'FIRE');
    const idleFrom = (await probe()).player;
    await sleep(1000);
    const idleTo = (await probe()).player;
    const fingers = [{ ...centre(up, phone), id: touchId++ }, { ...centre(fire, phone), id: touchId++ }];
    await touch(fingers, 'touchStart');
    let bullets = 0, bothHeld = false;
    const before = await probe(), heldFrom = before.player;
    for (let i = 0; i < 20; ++i) {
      await sleep(50);
      const s = await probe();
      bullets = Math.max(bullets, s.tags.kursun || 0);
      bothHeld = bothHeld || (control(s, '\u25b2').held && control(s, 'FIRE').held);
    }
    const after = await probe(), heldTo = after.player;
    const ammoSpent = (before.gauges.AMMO ?? 0) - (after.gauges.AMMO ?? 0);
    await screenshot('level1-two-fingers.png');
    await touch(fingers, 'touchEnd');
    const idle = idleTo.map((v, i) => v - idleFrom[i]), held = heldTo.map((v, i) => v - heldFrom[i]);
    const moved = Math.hypot(...held.map((v, i) => v - idle[i]));
    check('two fingers held at once both hold their pads', bothHeld);
    check('FIRE under the second finger creates bullets', bullets > 0 || ammoSpent > 0,
          `up to ${bullets} bullets in flight, ammunition ${before.gauges.AMMO} -> ${after.gauges.AMMO}`);
    check('forward under the first finger moves the craft', moved > 5, `${moved.toFixed(1)} units off its idle drift in 1 s`);
    // Left-handed at the least pad size: the page's readout has the pads where they are
    // drawn (FIRE in the lower left, under the left thumb), and every control of the level
    // is still a fingertip across.
    const small = state.controls.filter((c) => c.visible).map((c) => [c.caption, c.rect[2] * phone.width, c.rect[3] * phone.height])
      .filter(([, w, h]) => Math.min(w, h) < 44);
    check('left-handed with the least pads: FIRE is drawn, and found, in the lower left, and every control is 44 px or more',
          fire.rect[0] + fire.rect[2] < 0.5 && fire.rect[1] > 0.5 && bothHeld && !small.length,
          `FIRE at ${JSON.stringify(fire.rect.map((v) => +v.toFixed(3)))}; ${small.length ? `too small: ${small.map(([c, w, h]) => `${c} ${w.toFixed(0)}x${h.toFixed(0)}`).join(', ')}` : 'none under 44 px'}`);

    // --- Pause by touch.
    state = await probe();
    await tap(control(state, 'II'), phone);
    state = await until('the pause panel', async () => { const s = await probe(); return s.time_scale === 0 && control(s, 'MAIN MENU') ? s : null; }, 5000).catch(() => null);
    check('a touch on II pauses the level', !!state, state ? 'time scale 0, pause panel up' : '');
    await screenshot('pause-phone.png');
    const stored = (await probe()).prefs.kayit;
    const saved = await until('the saved progress written to IndexedDB', () => page.eval('Module.prefsSaved || 0'), 5000).catch(() => 0);

    // --- The tab closes mid-level (a reload): the stored level is still there, and PLAY
    // continues from it.
    await open(played, phone);
    state = await until('the menu after a reload', async () => { const s = await probe(); return s && s.scene === 'mainmenu' && control(s, 'PLAY') ? s : null; });
    check('the stored level survives a reload', saved > 0 && stored === 1 && state.prefs.kayit === 1,
          `"kayit" ${stored} before, ${state.prefs.kayit} after; ${saved} IndexedDB syncs`);
    await tap(control(state, 'PLAY'), phone);
    state = await until('the saved level', async () => { const s = await probe(); return s && s.scene === '1' && control(s, 'II') ? s : null; }, 20000).catch(() => null);
    check('after the reload PLAY continues at the saved level', !!state);
    await screenshot('level1-after-reload.png');

    // --- The tab left mid-level and come back to: the level pauses and goes silent, and
    // the sound is back with the tab (behind the pause panel, which RESUME takes away). In a
    // level just begun, where nothing has come near the craft yet.
    if (state) {
      const playing = await loudest(600);
      await tabHidden(true);
      const away = await until('the level paused', async () => { const s = await probe(); return s.time_scale === 0 ? s : null; }, 3000).catch(() => null);
      await sleep(300);  // what was mixed before the pause has played out
      const silent = await loudest(600);
      await tabHidden(false);
      state = await until('the pause panel', async () => { const s = await probe(); return control(s, 'RESUME') ? s : null; }, 3000).catch(() => null);
      await sleep(300);
      const behind = await loudest(600);
      if (state) await tap(control(state, 'RESUME'), phone);
      await until('the level running', async () => (await probe()).time_scale === 1, 3000).catch(() => {});
      await sleep(300);
      const back = await loudest(600);
      check('a tab left mid-level pauses the level and goes silent, stays quiet behind the pause panel, and is heard again when the player resumes',
            playing > 0.01 && !!away && silent === 0 && behind < 0.005 && back > 0.01 && !!state,
            `loudest sample ${playing.toFixed(3)} playing, ${silent.toFixed(3)} away, ${behind.toFixed(3)} back behind the panel, ${back.toFixed(3)} resumed; level ${away ? 'paused' : 'ran on'}; panel ${state ? 'up' : 'missing'}`);
    }

    // --- The phone turned upright mid-level: the hint covers the game, and the level
    // pauses behind it (its panel is there when the phone is turned back).
    if (state) {
      await page.send('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 3, mobile: true,
                                                              screenOrientation: { type: 'portraitPrimary', angle: 0 } });
      const upright = await until('the level paused', async () => { const s = await probe(); return s.time_scale === 0 ? s : null; }, 3000).catch(() => null);
      const hint = await page.eval(`getComputedStyle(document.getElementById('turn')).display`);
      await sleep(300);
      const still = upright && (await probe()).time === upright.time;
      await page.send('Emulation.setDeviceMetricsOverride', phone);
      state = await until('the pause panel', async () => { const s = await probe(); return control(s, 'RESUME') ? s : null; }, 3000).catch(() => null);
      await screenshot('level1-turned-back.png');
      check('turned upright mid-level, the game pauses behind the hint and shows its panel when turned back',
            hint === 'flex' && still && !!state, `hint ${hint}; ${upright ? `time ${still ? 'stood' : 'ran on'}` : 'time ran on'}; panel ${state ? 'up' : 'missing'}`);
    }

    // --- (Paused already) MAIN MENU: back at the menu, where the game forgets the level;
    // that change is saved too.
    if (state && !control(state, 'MAIN MENU')) {
      await tap(control(state, 'II'), phone);
      state = await until('the pause panel', async () => { const s = await probe(); return control(s, 'MAIN MENU') ? s : null; }, 5000).catch(() => null);
    }
    const syncsBefore = await page.eval('Module.prefsSaved || 0');
    if (state) {
      await tap(control(state, 'MAIN MENU'), phone);
      state = await until('the menu', async () => { const s = await probe(); return s.scene === 'mainmenu' ? s : null; }, 10000).catch(() => null);
    }
    check('MAIN MENU from the pause panel returns to the menu', !!state, state ? '' : ((s) => JSON.stringify([s.scene, s.frame, s.time_scale, s.advert, s.controls.filter((c) => /MENU/.test(c.caption))]))(await probe()) + ` exit ${await page.eval('String(Module.exitCode)')} frame ${(await probe()).frame}`);
    await until('the change saved', async () => (await probe()).prefs.kayit === 0 && (await page.eval('Module.prefsSaved || 0')) > syncsBefore, 5000).catch(() => 0);
    const savedDetail = await page.eval(`JSON.stringify([Module.prefsSaved, (() => { try { return FS.readdir('/libsdl/skyfront/skyfront'); } catch (e) { return String(e); } })()])`);
    await open(played, phone);
    state = await until('the menu after a reload', async () => { const s = await probe(); return s && s.scene === 'mainmenu' ? s : null; });
    check('a change made after the last reload is saved as well', (state.prefs.kayit || 0) === 0, `"kayit" ${state.prefs.kayit}; ${savedDetail}; ${syncsBefore} syncs before`);
  }
  // --- A display too slow for its buffer: the page steps the pixel ratio down (made to
  // happen here by taking every display frame as slow), and touch still finds the pads.
  if (state) {
    const before = await page.eval('[Module.canvas.width, Module.maxPixelRatio]');
    await page.eval('Module.slowFrameMs = 0');
    const after = await until('a smaller drawing buffer', async () => {
      const a = await page.eval('[Module.canvas.width, Module.canvas.height, Module.maxPixelRatio]');
      return a[0] < before[0] ? a : null;
    }, 10000).catch(() => null);
    await page.eval('Module.slowFrameMs = 1000 / 45');
    state = after ? await probe() : null;
    if (state) await tap(control(state, 'PLAY'), phone);
    const played = state ? await until('level 1 from the smaller buffer', async () => { const s = await probe(); return s.scene === '1' && control(s, 'II'); }, 20000).catch(() => null) : null;
    check('a display too slow for its buffer gets a smaller one, and touch still works', !!after && !!played &&
          after[0] === Math.round(844 * after[2]) && after[1] === Math.round(390 * after[2]),
          after ? `buffer ${before[0]} wide at ratio ${before[1]}, then ${after[0]}x${after[1]} at ${after[2]}; PLAY ${played ? 'started level 1' : 'did nothing'}` : 'the buffer stayed');
  }
  // --- The arcade by quick taps, its HUD clear of the full-screen button; then the pause
  // panel's QUIT: a tab cannot close itself, so the page says the game has ended and PLAY
  // AGAIN starts it afresh with the progress kept.
  await open(played, phone);
  state = await until('the menu', async () => { const s = await probe(); return s && s.scene === 'mainmenu' && control(s, 'ARCADE') ? s : null; });
  await quickTap(control(state, 'ARCADE'), phone);
  state = await until('the arcade', async () => { const s = await probe(); return s && s.scene === 'arcade' && control(s, 'FIRE') ? s : null; }, 20000).catch(() => null);
  if (check('a quick tap on ARCADE starts the arcade', !!state)) {
    await sleep(500);
    await screenshot('arcade-phone.png');
    const cover = await coveredByFullscreen(state);
    check('the full-screen button covers nothing of the arcade\'s HUD', cover.button && !cover.covered.length, `covers ${cover.covered.join(', ') || 'nothing'}`);
    await quickTap(control(state, 'II'), phone);
    state = await until('the pause panel', async () => { const s = await probe(); return control(s, 'QUIT') ? s : null; }, 5000).catch(() => null);
  }
  if (state) {
    const best = state.prefs.enyuksek;
    await quickTap(control(state, 'QUIT'), phone);
    const shown = await until('the page\'s end screen', () => page.eval(`getComputedStyle(document.getElementById('ended')).display == 'flex' ? [Module.exitCode] : null`), 5000)
      .then(([code]) => code).catch(() => null);
    await screenshot('ended-phone.png');
    const again = await page.eval(`(() => { const r = document.getElementById('again').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2, r.width, r.height]; })()`);
    if (shown !== null) await quickTap({ rect: [again[0] / phone.width, again[1] / phone.height, 0, 0] }, phone);
    const back = shown !== null ? await until('the menu after PLAY AGAIN', async () => { const s = await probe(); return s && s.scene === 'mainmenu' && control(s, 'PLAY') ? s : null; }, 20000).catch(() => null) : null;
    check('QUIT ends the game on a page that says so, and PLAY AGAIN (44 px or more) starts it again with the progress kept',
          shown === 0 && again[2] >= 44 && again[3] >= 44 && !!back && back.prefs.enyuksek === best,
          `end screen ${shown === null ? 'missing' : `up, exit status ${shown}`}; button ${again[2].toFixed(0)}x${again[3].toFixed(0)} px; ${back ? `menu again, best level ${back.prefs.enyuksek} (was ${best})` : 'no menu'}`);
  }
  check('no errors in the page', problems.length === 0, problems.slice(0, 3).join(' | '));
  if (advertsClosed) console.log(`(closed ${advertsClosed} interstitial advert${advertsClosed > 1 ? 's' : ''} on the way)`);

  // --- The world's pace in the browser: 60 frames a second at the display's rate (the menu
  // in a small window, which software WebGL draws fast even on a loaded machine).
  const smallPage = { width: 640, height: 360, deviceScaleFactor: 1, mobile: false };
  await open(server.url, smallPage);
  await sleep(500);
  const paced = await rates(page);
  check('the world runs 60 frames a second at the browser\'s pace', sixty(paced), rateText(paced));

  // --- A phone held upright is asked to turn; a browser without WebGL 2 is told so.
  await page.send('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 3, mobile: true,
                                                          screenOrientation: { type: 'portraitPrimary', angle: 0 } });
  await sleep(300);
  const turn = await page.eval(`getComputedStyle(document.getElementById('turn')).display`);
  await screenshot('portrait-phone.png');
  check('a phone held upright shows the "turn your phone" hint', turn === 'flex', `hint display: ${turn}`);
  const hideWebGL2 = await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function(kind, ...rest) { return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest); };` });
  await page.send('Emulation.setDeviceMetricsOverride', phone);
  await page.send('Page.navigate', { url: server.url });
  const message = await until('the WebGL 2 message', () => page.eval(`window.skyfrontProblem ? document.getElementById('problem-title').textContent : ''`), 10000).catch(() => '');
  await screenshot('no-webgl2.png');
  await page.send('Page.removeScriptToEvaluateOnNewDocument', { identifier: hideWebGL2.identifier });
  check('without WebGL 2 the page says so instead of loading', /WebGL 2/.test(message) && !(await page.eval('!!window.Module')), `"${message}"`);

  // --- A display that refreshes faster than 60 a second (Chromium without its frame-rate
  // limit calls the page as often as it can draw): the world still runs 60 a second.
  const fast = await launch(['--disable-frame-rate-limit', '--disable-gpu-vsync']);
  try {
    await fast.session.send('Page.enable');
    await fast.session.send('Emulation.setDeviceMetricsOverride', smallPage);
    await fast.session.send('Page.navigate', { url: server.url });
    await until('the first frame at full speed', () => fast.session.eval('window.Module && Module.firstFrameAt ? 1 : 0'), 60000);
    await sleep(500);
    const r = await rates(fast.session);
    // A loaded machine may not draw faster than 60 a second even so: then this shows only
    // what the check above does, and says so.
    check('on a display faster than 60 Hz the world still runs 60 frames a second', sixty(r),
          rateText(r) + (r.display > 65 ? '' : ' (this machine drew no faster than 60 a second: shown by the unit tests only)'));
  } finally {
    await fast.close();
  }

  // --- The same scripted frame, in the browser and natively.
  const runArgs = ['run', '--scene', '1', '--seed', '5', '--screenshot-frame', '90'];
  const desktop = { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false };
  await open(`${server.url}?args=${encodeURIComponent([...runArgs, '--screenshot', '/tmp/frame.png', '--prefs-dir', '/tmp/prefs'].join(' '))}`, desktop);
  const code = await until('the scripted frame', () => page.eval('Module.exitCode === undefined ? null : String(Module.exitCode)'), 60000);
  const webPng = Buffer.from(await page.eval('btoa(Array.from(FS.readFile("/tmp/frame.png"), (b) => String.fromCharCode(b)).join(""))'), 'base64');
  fs.writeFileSync(path.join(out, 'frame-browser.png'), webPng);
  const prefsDir = fs.mkdtempSync(path.join(os.tmpdir(), 'skyfront-prefs-'));
  execFileSync(native, [...runArgs, '--screenshot', path.join(out, 'frame-native.png'), '--prefs-dir', prefsDir], { stdio: 'ignore' });
  fs.rmSync(prefsDir, { recursive: true, force: true });
  const a = decodePng(webPng), b = decodePng(fs.readFileSync(path.join(out, 'frame-native.png')));
  // Two rasterisers shade the edge pixels of the same shapes a little differently (the
  // HUD's outlines and letters): a pixel differs only if no pixel within one of it in the
  // other picture is its colour, so what counts is a shape drawn elsewhere or not at all.
  const same = (i, j) => Math.abs(a.rgba[i] - b.rgba[j]) <= 2 && Math.abs(a.rgba[i + 1] - b.rgba[j + 1]) <= 2 &&
                         Math.abs(a.rgba[i + 2] - b.rgba[j + 2]) <= 2;
  const nearby = (x, y, i) => {
    for (let dy = -1; dy <= 1; ++dy)
      for (let dx = -1; dx <= 1; ++dx) {
        const nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < b.width && ny < b.height && same(i, 4 * (ny * b.width + nx))) return true;
      }
    return false;
  };
  let differing = 0, strict = 0;
  if (a.width === b.width && a.height === b.height) {
    for (let y = 0; y < a.height; ++y)
      for (let x = 0; x < a.width; ++x) {
        const i = 4 * (y * a.width + x);
        if (same(i, i)) continue;
        ++strict;
        if (!nearby(x, y, i)) ++differing;
      }
  }
  const pixels = a.width * a.height;
  const share = a.width === b.width && a.height === b.height ? differing / pixels : 1;
  check('the same scripted frame drawn in the browser and natively differs in under 1 % of pixels',
        code === '0' && share < 0.01,
        `${(share * 100).toFixed(3)} % of ${a.width}x${a.height} (native ${b.width}x${b.height}); ` +
        `${(strict / pixels * 100).toFixed(3)} % before edge shading is forgiven`);
} catch (e) {
  check('the smoke test ran to its end', false, e.stack || String(e));
} finally {
  await browser.close();
  server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
