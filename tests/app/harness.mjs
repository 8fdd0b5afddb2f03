// Drives the real application under the X display set up by run.sh: either plainly (to watch its
// windows with xdotool) or through WebKit's WebDriver (to work inside the main window's page).
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder } from 'selenium-webdriver';
import { wavBytes } from '../support/wav.mjs';

export const appBinary = process.env.LUDARA_BIN ?? path.resolve('build/ludara');
const TITLE = 'لودارا';

export function freshHome() {
  return mkdtempSync(path.join(os.tmpdir(), 'ludara-e2e-'));
}

export function appEnv(home) {
  return {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
  };
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * The application's windows that are mapped on screen now, as {id, width, height}; only those of
 * process `pid` when it is given.
 */
export function visibleWindows(pid) {
  let out = '';
  const owner = pid === undefined ? [] : ['--pid', String(pid)];
  try {
    out = execFileSync('xdotool', ['search', '--onlyvisible', ...owner, '--name', TITLE, 'getwindowgeometry', '%@'], {
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'],
    });
  } catch {
    return []; // xdotool exits non-zero when nothing matches
  }
  const windows = [];
  for (const block of out.split('Window ').slice(1)) {
    const id = block.split('\n')[0].trim();
    const m = /Geometry: (\d+)x(\d+)/.exec(block);
    if (m) windows.push({ id, width: Number(m[1]), height: Number(m[2]) });
  }
  return windows;
}

/** Polls until `test` returns a truthy value or `ms` passes; returns the value or undefined. */
export async function waitFor(test, ms, step = 50) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) return undefined;
    await sleep(step);
  }
}

// Every application and driver this file started. A file the runner ends for taking too long is
// sent SIGTERM, and its applications would otherwise stay on the display for the next files.
const started = new Set();
function endStarted() {
  for (const child of started) {
    for (const app of childPids(child.pid, path.basename(appBinary))) process.kill(app, 'SIGKILL');
    child.kill('SIGKILL');
  }
}
process.on('exit', endStarted);
process.once('SIGTERM', () => process.exit(143));

function track(child) {
  started.add(child);
  child.on('exit', () => started.delete(child));
  return child;
}

/** Starts the application directly; the caller kills it. */
export function startApp(home, args = []) {
  const child = track(spawn(appBinary, args, { env: appEnv(home), stdio: ['ignore', 'ignore', 'pipe'] }));
  child.stderrText = '';
  child.stderr.on('data', (d) => (child.stderrText += d));
  return child;
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

async function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took longer than ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Starts WebKitWebDriver and a session on the application; `home` holds its data folders so a
 * second session on the same home sees what the first stored.
 */
export async function openSession(home, { args = [] } = {}) {
  const port = await freePort();
  // The application inherits the driver's standard error, so this is where its messages land.
  const driverProcess = track(spawn('WebKitWebDriver', [`--port=${port}`], {
    env: appEnv(home),
    stdio: ['ignore', 'ignore', 'pipe'],
  }));
  let stderrText = '';
  driverProcess.stderr.on('data', (d) => (stderrText += d));
  const ready = await waitFor(
    () => fetch(`http://127.0.0.1:${port}/status`).then((r) => r.ok).catch(() => false),
    10000,
    100,
  );
  if (!ready) {
    driverProcess.kill();
    throw new Error('WebKitWebDriver did not start');
  }
  const capabilities = {
    browserName: 'Ludara',
    'webkitgtk:browserOptions': { binary: appBinary, args: ['--automation', ...args] },
  };
  let driver;
  try {
    driver = await withTimeout(
      new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build(),
      30000,
      'creating the WebDriver session',
    );
  } catch (err) {
    driverProcess.kill();
    throw err;
  }
  await waitFor(() => driver.executeScript('return document.visibilityState === "visible"'), 15000, 100);
  return {
    driver,
    stderr: () => stderrText,
    /** The application's process, started by the driver. */
    appPid: () => childPids(driverProcess.pid, path.basename(appBinary))[0],
    async close() {
      // A session whose page crashed cannot quit its application, which would then hold the
      // driver's stderr pipe open and keep the test file from ever ending.
      const app = childPids(driverProcess.pid, path.basename(appBinary))[0];
      await withTimeout(driver.quit(), 15000, 'closing the session').catch(() => undefined);
      if (app && !(await processEnds(app, 5000))) process.kill(app, 'SIGKILL');
      driverProcess.kill();
    },
  };
}

/** Processes whose parent is `pid` and whose command line holds `name`. */
export function childPids(pid, name) {
  try {
    return execFileSync('pgrep', ['-P', String(pid), '-f', name], { encoding: 'utf8' })
      .split('\n').filter(Boolean).map(Number);
  } catch {
    return []; // pgrep exits non-zero when nothing matches
  }
}

/**
 * Waits up to `ms` for process `pid` to end; true when it has. A process that has ended but that
 * its parent (the driver) has not reaped yet is a zombie, and counts as ended.
 */
export async function processEnds(pid, ms) {
  const ended = () => {
    try {
      return readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '').startsWith('Z');
    } catch {
      return true;
    }
  };
  return Boolean(await waitFor(ended, ms));
}

export const isMainWindow = (w) => w.width >= 1200 && w.height >= 840;

/** Where a window is on screen and how big, as {x, y, width, height}. */
export function windowGeometry(id) {
  const out = execFileSync('xdotool', ['getwindowgeometry', id], { encoding: 'utf8' });
  const [, x, y] = /Position: (\d+),(\d+)/.exec(out);
  const [, width, height] = /Geometry: (\d+)x(\d+)/.exec(out);
  return { x: Number(x), y: Number(y), width: Number(width), height: Number(height) };
}

/**
 * The colours the display shows at the given screen points, as 0xRRGGBB numbers. run.sh keeps
 * the virtual display's frame buffer in an XWD file named by LUDARA_SCREEN_FILE.
 */
export function screenColours(points) {
  const image = readFileSync(process.env.LUDARA_SCREEN_FILE);
  const field = (i) => image.readUInt32BE(i * 4);
  const [headerSize, bytesPerLine, bitsPerPixel, colours, lsbFirst] = [field(0), field(12), field(11), field(19), field(7) === 0];
  if (bitsPerPixel !== 32) throw new Error(`the screen has ${bitsPerPixel} bits per pixel`);
  const pixels = headerSize + colours * 12;
  return points.map(({ x, y }) => {
    const at = pixels + y * bytesPerLine + x * 4;
    return (lsbFirst ? image.readUInt32LE(at) : image.readUInt32BE(at)) & 0xffffff;
  });
}

/**
 * Closes the main window of application process `pid` as its close button would (the display has
 * no window manager).
 */
export function closeMainWindow(pid) {
  const main = visibleWindows(pid).find(isMainWindow);
  if (!main) throw new Error('the main window is not on screen');
  execFileSync(fileURLToPath(new URL('../support/close_window.py', import.meta.url)), [main.id]);
}

/** Invokes a Core command from inside the page: {ok, value} or {ok: false, error}. */
export async function invoke(driver, command, args) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.webkit.messageHandlers.ludara.postMessage(JSON.stringify({ command: arguments[0], args: arguments[1] }))
       .then((value) => done({ ok: true, value }),
             (err) => done({ ok: false, error: String((err && err.message) || err) }));`,
    command,
    args,
  );
}

/** From now on, keeps every event the page receives, as text so each payload stays as sent. */
export async function recordEvents(driver) {
  await driver.executeScript(`
    window.__seen = [];
    const previous = window.__ludaraDeliver;
    window.__ludaraDeliver = (batch) => {
      for (const [name, payload] of batch) window.__seen.push([name, JSON.stringify(payload)]);
      if (previous) previous(batch);
    };`);
}

/** The recorded payloads of one event, as text. */
export async function eventTexts(driver, name) {
  const seen = await driver.executeScript('return window.__seen');
  return seen.filter(([n]) => n === name).map(([, text]) => text);
}

export async function events(driver, name) {
  return (await eventTexts(driver, name)).map((text) => JSON.parse(text));
}

/** Clicks the sidebar entry of a route and waits for `selector` to be on the page. */
export async function openScreen(driver, route, selector) {
  await driver.executeScript(`document.querySelector('[data-nav="${route}"]').click()`);
  const found = await waitFor(
    () => driver.executeScript('return !!document.querySelector(arguments[0])', selector), 5000);
  if (!found) throw new Error(`${route}: ${selector} did not appear`);
}

// WebKitWebDriver takes an element's picture from the next frame the page presents, and a still
// page presents none: one pixel in the corner changes on every frame meanwhile.
/** The element's picture (`locator` as findElement takes it), as base64 PNG. */
export async function paintedScreenshot(driver, locator) {
  await driver.executeScript(`
    const tick = document.createElement('div');
    tick.id = 'render-tick';
    tick.style.cssText = 'position: fixed; left: 0; top: 0; width: 1px; height: 1px; z-index: 1001;';
    document.body.append(tick);
    const step = (time) => {
      if (!tick.isConnected) return;
      tick.style.background = Math.floor(time / 16) % 2 ? '#fff' : '#fefefe';
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);`);
  try {
    return await driver.findElement(locator).takeScreenshot();
  } finally {
    await driver.executeScript("document.getElementById('render-tick').remove()");
  }
}

/** Clicks the first button (within `scope`) whose text is `text`; false when there is none. */
export function clickButton(driver, text, scope = 'button') {
  return driver.executeScript(`
    const button = [...document.querySelectorAll(arguments[1])].find((b) => b.textContent.trim() === arguments[0]);
    if (!button) return false;
    button.click();
    return true;`, text, scope);
}

/** Opens the microphone on the loopback through the page and waits until the Core reports it. */
export async function startListening(driver) {
  const answer = await invoke(driver, 'start_listening', { device: null });
  if (!answer.ok) throw new Error(answer.error);
  const status = await waitFor(async () => (await events(driver, 'audio://status')).find((s) => s.listening), 5000);
  if (!status) throw new Error('the microphone did not open');
}

const SAMPLE_RATE = 48000;
// Quarter-tone steps from C-1; A4 is step 138.
const frequencyOf = (qIndex) => 440 * 2 ** ((qIndex - 138) / 24);

/** A plucked tone per note ({qIndex, atMillis, millis}, as `play_melody` takes them), as 16-bit mono WAV bytes. */
function pluckedWav(notes) {
  const end = Math.max(...notes.map((n) => n.atMillis + n.millis)) + 300;
  const samples = new Int16Array(Math.ceil((end / 1000) * SAMPLE_RATE));
  for (const { qIndex, atMillis, millis } of notes) {
    const f = frequencyOf(qIndex);
    const start = Math.round((atMillis / 1000) * SAMPLE_RATE);
    const length = Math.round((millis / 1000) * SAMPLE_RATE);
    for (let i = 0; i < length && start + i < samples.length; i++) {
      const t = i / SAMPLE_RATE;
      const envelope = Math.min(1, t / 0.004) * Math.exp(-t * 2.5) * Math.min(1, (length - i) / 480);
      let v = 0;
      for (let h = 1; h <= 4; h++) v += Math.sin(2 * Math.PI * f * h * t) / h;
      samples[start + i] += Math.round(6000 * envelope * v);
    }
  }
  return wavBytes(samples, SAMPLE_RATE);
}

/**
 * Plays notes into the loopback from outside the application, as an instrument before its
 * microphone would: the application hears them but does not sound them. paplay's deep buffer keeps
 * the sound whole on a busy machine, where the application's own low-latency output can break up.
 * Resolves once they have been played.
 */
export function playFromOutside(notes) {
  const file = path.join(mkdtempSync(path.join(os.tmpdir(), 'ludara-notes-')), 'notes.wav');
  writeFileSync(file, pluckedWav(notes));
  return new Promise((resolve, reject) => {
    const player = spawn('paplay', [file], { stdio: 'ignore' });
    player.on('error', reject);
    player.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`paplay ended with ${code}`))));
  });
}
