// The camera mirror in the real application: WebKit's synthetic camera (test runs only), the hand
// landmarker loaded from the binary's own /vision/ files, a clean stop, and a take graded and
// stored while the mirror watches.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { clickButton, events, freshHome, openScreen, openSession, playFromOutside, recordEvents, startListening, waitFor } from './harness.mjs';

let session;
before(async () => {
  session = await openSession(freshHome());
  // Anything the page asks of the network or the policy refuses is kept for the checks below.
  await session.driver.executeScript(`
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));`);
});
after(async () => {
  await session?.close();
});

const mirrorState = (driver) => driver.executeScript(
  'return document.querySelector(".mirror-panel")?.getAttribute("data-mirror") ?? null');

/** Every resource the page has fetched that is not one of the application's own. */
const foreignRequests = (driver) => driver.executeScript(`
  return performance.getEntriesByType('resource').map((e) => e.name).filter((n) => !n.startsWith('ludara://app/'));`);

async function switchMirrorOn(driver) {
  await openScreen(driver, 'settings', '[data-card="mirror"]');
  await driver.executeScript(`
    const toggle = document.querySelector('[data-card="mirror"] input[role="switch"]');
    if (!toggle.checked) toggle.click();`);
}

test('the model and the landmarker runtime are served from the binary', async () => {
  const { driver } = session;
  const answers = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const paths = ['/vision/hand_landmarker.task', '/vision/wasm/vision_wasm_internal.js',
      '/vision/wasm/vision_wasm_internal.wasm', '/vision/wasm/vision_wasm_nosimd_internal.wasm'];
    Promise.all(paths.map((p) => fetch(p).then(async (r) => [p, r.status, r.headers.get('content-type'), (await r.arrayBuffer()).byteLength])))
      .then(done, (e) => done(String(e)));`);
  assert.ok(Array.isArray(answers), String(answers));
  for (const [path, status, type, bytes] of answers) {
    assert.equal(status, 200, path);
    assert.ok(bytes > 100_000, `${path}: ${bytes} bytes`);
    if (path.endsWith('.wasm')) assert.equal(type, 'application/wasm', path);
  }
  // The model bundle is the file the repository ships, byte for byte in size.
  assert.equal(answers[0][3], 7_819_094);
});

// A web process that hangs in its media pipeline would otherwise hold the file to the runner's
// limit; bounded here, the test that hung is named and its application ended by the hooks.
const CAMERA_TEST = { timeout: 180000 };

test('the mirror starts on the synthetic camera, runs the landmarker and stops cleanly', CAMERA_TEST, async () => {
  const { driver } = session;
  await switchMirrorOn(driver);
  await openScreen(driver, 'freeplay', '.mirror-panel');
  assert.equal(await mirrorState(driver), 'idle');
  assert.ok(await clickButton(driver, 'شغّل الكاميرا'), 'the switch-on button');
  const running = await waitFor(async () => {
    const state = await mirrorState(driver);
    return state === 'running' || state === 'unavailable' ? state : undefined;
  }, 30000, 200);
  const reason = await driver.executeScript('return document.querySelector(".mirror-panel [data-reason]")?.textContent ?? null');
  assert.equal(running, 'running', `the camera did not run: ${reason}`);
  // Frames are processed: the mirror view takes the camera picture's size (not a blank canvas's
  // 300 × 150) and the status line carries a frame rate.
  const drawn = await waitFor(() => driver.executeScript(`
    const canvas = document.querySelector('.mirror-view canvas');
    const status = document.querySelector('.mirror-panel [data-part="status"]');
    const fps = Number(status?.dataset.fps ?? 0);
    return canvas && canvas.width >= 640 && fps > 0 ? [canvas.width, canvas.height, fps] : null;`), 30000, 200);
  assert.ok(drawn, 'the mirror view was drawn');
  assert.ok(await waitFor(() => driver.executeScript(
    'return !!document.querySelector(".mirror-panel [data-check=light]")'), 5000), 'the checklist is shown');
  // The rate the loop keeps on this camera (no hands in its picture), once past the start-up.
  await new Promise((resolve) => setTimeout(resolve, 5000));
  const rate = await driver.executeScript('return Number(document.querySelector(".mirror-panel [data-part=status]")?.dataset.fps ?? 0)');
  console.log(`the mirror on WebKit's synthetic camera: ${rate} processed frames a second, one every ${(1000 / Math.max(rate, 1)).toFixed(0)} ms`);

  assert.ok(await clickButton(driver, 'أوقف الكاميرا'), 'the switch-off button');
  assert.ok(await waitFor(async () => (await mirrorState(driver)) === 'idle', 5000), 'the mirror went idle');
  assert.equal(await driver.executeScript('return document.querySelector(".mirror-view") === null'), true);
  // A second start at once after the stop opens the camera again: the web process once hung in
  // its media pipeline when the old stream was taken down while its video still played.
  assert.ok(await clickButton(driver, 'شغّل الكاميرا'));
  assert.ok(await waitFor(async () => (await mirrorState(driver)) === 'running', 30000, 200), 'restarted');
  assert.ok(await clickButton(driver, 'أوقف الكاميرا'));
  assert.deepEqual(await foreignRequests(driver), []);
  assert.deepEqual(await driver.executeScript('return window.__violations'), []);
});

// C3 to C4, the major scale the exercise asks for, in quarter-tone steps.
const SCALE = [96, 100, 104, 106, 110, 114, 118, 120];

// In an application of its own, so the take does not depend on what the test above left behind.
test('a take with the mirror watching is still graded and stored', CAMERA_TEST, async (t) => {
  const own = await openSession(freshHome());
  t.after(() => own.close());
  const { driver } = own;
  await switchMirrorOn(driver);
  await recordEvents(driver);
  await openScreen(driver, 'journey', '.practice-item[data-exercise="u0-e8-play-do-major"]');
  await driver.executeScript(
    'document.querySelector(\'.practice-item[data-exercise="u0-e8-play-do-major"]\').click()');
  assert.ok(await waitFor(() => driver.executeScript('return !!document.querySelector(".play-exercise .mirror-panel")'), 5000));
  assert.ok(await clickButton(driver, 'شغّل الكاميرا'));
  assert.ok(await waitFor(async () => (await mirrorState(driver)) === 'running', 30000, 200), 'the camera runs');
  assert.ok(await clickButton(driver, '🎙 ابدأ'), 'the take starts');
  await startListening(driver);

  const notes = SCALE.map((qIndex, i) => ({ qIndex, atMillis: 300 + i * 750, millis: 600 }));
  await playFromOutside(notes);
  const stored = await waitFor(() => driver.executeScript(`
    const record = JSON.parse(localStorage.getItem('ludara/v1') ?? '{}');
    return (record.attempts ?? []).find((a) => a.exerciseId === 'u0-e8-play-do-major') ?? null;`), 25000, 250);
  const phase = await driver.executeScript(
    'const e = document.querySelector(".play-exercise"); return e.getAttribute("data-phase") + " " + e.textContent.slice(0, 400)');
  const heard = (await events(driver, 'audio://pitch-frame')).filter((f) => f.f0 !== null);
  const pitches = heard.filter((_, i) => i % 25 === 0).map((f) => `${f.t.toFixed(2)}:${f.f0.toFixed(0)}`).join(' ');
  assert.ok(stored, `the graded take was stored as an attempt (${heard.length} voiced frames ${pitches}; ${phase.slice(0, 60)})`);
  // The score itself depends on how busy the machine is; that the take was graded is the point.
  assert.ok(Number.isFinite(stored.score), `score ${stored.score}`);
  assert.equal(await mirrorState(driver), 'running', 'the mirror keeps running after the take');
  assert.ok(await clickButton(driver, 'أوقف الكاميرا'));
  assert.deepEqual(await foreignRequests(driver), []);
});
