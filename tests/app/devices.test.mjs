// The audio engine against its sound server in the real application: listing devices while the
// microphone opens, and the server killed and started again under a running application.
// Needs run.sh's private PulseAudio server and its control ($LUDARA_PULSE_CONTROL).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import process from 'node:process';
import { after, before, test } from 'node:test';
import { freshHome, invoke, openScreen, openSession, recordEvents, sleep, waitFor } from './harness.mjs';

const LOST = 'انقطع الاتصال بجهاز الصوت — تحقّق من إعدادات الصوت';

let session;
before(async () => {
  session = await openSession(freshHome());
  // Once per page: a second recorder would wrap the first and see every event twice.
  await recordEvents(session.driver);
});
after(async () => {
  await session?.close();
});

let serverDown = false;
// A server started again soon after a kill has been seen not to answer in time now and then; the
// control script's start is tried again before the test gives up on it.
function pulse(action) {
  const attempts = action === 'start' ? 3 : 1;
  for (let attempt = 1; ; attempt++) {
    try {
      execFileSync(process.env.LUDARA_PULSE_CONTROL, [action], { stdio: ['ignore', 'ignore', 'pipe'], timeout: 20000 });
      break;
    } catch (err) {
      if (attempt >= attempts) throw new Error(`sound server ${action} failed: ${err.stderr ?? err.message}`);
    }
  }
  serverDown = action === 'stop';
}

/**
 * Seconds of CPU each of the process's threads has run so far, by thread name, from the
 * scheduler's own count: the tick-sampled figures of /proc/PID/stat charge a thread that wakes
 * every 2 ms for whole ticks it barely used.
 */
function cpuByThread(pid) {
  const seconds = {};
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    try {
      const name = readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim();
      const nanos = Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
      seconds[name] = (seconds[name] ?? 0) + nanos / 1e9;
    } catch {
      // the thread ended between the listing and the reading
    }
  }
  return seconds;
}

/** The share of one core each thread name used from `before` until now, busiest first. */
function cpuShares(pid, before) {
  const now = cpuByThread(pid);
  return Object.entries(now).map(([name, s]) => [name, s - (before[name] ?? 0)]).sort((a, b) => b[1] - a[1]);
}

// Counted and cut in the page, from what recordEvents keeps there: fetching every event recorded
// so far at each look keeps the application's main thread busy for a second or two.
/** How many events of one kind have arrived. */
const count = (name) =>
  session.driver.executeScript('return window.__seen.filter(([n]) => n === arguments[0]).length', name);
/** The payloads of the events of one kind that arrived after the first `mark` of them. */
const since = async (name, mark) =>
  (await session.driver.executeScript(
    'return window.__seen.filter(([n]) => n === arguments[0]).slice(arguments[1]).map(([, text]) => text)',
    name, mark)).map((text) => JSON.parse(text));

const streamErrors = (text) => text.split('\n').filter((line) => / stream error: /.test(line));

test('listing devices while the microphone opens answers every time within a second', async () => {
  const { driver } = session;
  const statusMark = await count('audio://status');
  for (let round = 0; round < 50; round++) {
    const answer = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const post = (command, args) => window.webkit.messageHandlers.ludara.postMessage(JSON.stringify({ command, args }));
      const started = performance.now();
      Promise.all([post('start_listening', { device: null }), post('list_input_devices', {})]).then(
        ([, names]) => done({ millis: performance.now() - started, names }),
        (err) => done({ error: String(err) }));`);
    assert.equal(answer.error, undefined, `round ${round}`);
    assert.ok(answer.millis < 1000, `round ${round}: answered after ${Math.round(answer.millis)} ms`);
    assert.ok(answer.names.includes('Monitor of NullSink'), `round ${round}: ${JSON.stringify(answer.names)}`);
    assert.equal((await invoke(driver, 'stop_listening', {})).ok, true);
  }
  // The audio thread went through every opening: none of them hangs in a device scan.
  const opened = await waitFor(async () => {
    const statuses = await since('audio://status', statusMark);
    return statuses.filter((s) => s.listening).length === 50 && statuses.length === 100;
  }, 10000);
  const statuses = await since('audio://status', statusMark);
  assert.ok(opened, `statuses: ${JSON.stringify(statuses.slice(-4))} of ${statuses.length}`);
  assert.deepEqual(statuses.filter((s) => s.messageAr !== null), []);
});

test('the sound server killed while listening and playing, then started again', async () => {
  const { driver } = session;
  const statusMark = await count('audio://status');
  assert.equal((await invoke(driver, 'start_listening', { device: null })).ok, true);
  assert.equal((await invoke(driver, 'start_metronome', { bpm: 120, beatsPerBar: 4, countInBars: 0 })).ok, true);
  assert.equal((await invoke(driver, 'play_tone', { qIndex: 138, millis: 4000 })).ok, true);
  assert.ok(await waitFor(async () => (await since('audio://status', statusMark)).some((s) => s.listening), 5000),
    'the microphone opens');
  assert.ok(await waitFor(async () => (await count('audio://metronome-tick')) >= 2, 3000), 'the metronome ticks');

  const pid = session.appPid();
  const stderrBefore = session.stderr().length;
  const lossMark = await count('audio://status');
  pulse('stop');
  const lost = await waitFor(async () => (await since('audio://status', lossMark)).find((s) => s.messageAr), 3000);
  assert.deepEqual(lost, { listening: false, metronome: false, sampleRate: 0, deviceName: null, messageAr: LOST });

  // A second after the loss the application is idle again: no flood of frames or error lines.
  // Nothing asks the page anything while the CPU time is taken: each question costs the
  // application's main thread a little.
  const framesMark = await count('audio://pitch-frame');
  await sleep(1000);
  const stderrMark = session.stderr().length;
  const cpuFrom = cpuByThread(pid);
  await sleep(1000);
  const shares = cpuShares(pid, cpuFrom);
  const total = shares.reduce((sum, [, share]) => sum + share, 0);
  const busiest = shares.slice(0, 4).map(([name, share]) => `${name} ${(share * 100).toFixed(1)} %`).join(', ');
  assert.ok(total < 0.1, `the application used ${(total * 100).toFixed(1)} % of a core (${busiest})`);
  assert.deepEqual(await since('audio://pitch-frame', framesMark), [], 'pitch frames after the loss');
  assert.equal(session.stderr().slice(stderrMark), '', 'standard error after the loss');
  const printed = streamErrors(session.stderr().slice(stderrBefore));
  assert.ok(printed.length >= 1 && printed.length <= 2, `error lines: ${printed.join(' | ')}`);
  assert.equal(new Set(printed.map((line) => line.split(' ')[0])).size, printed.length, printed.join(' | '));
  const statuses = await since('audio://status', lossMark);
  assert.equal(statuses.length, 1, `statuses after the loss: ${JSON.stringify(statuses)}`);

  // The server returns: the same application listens and plays again.
  pulse('start');
  const framesBack = await count('audio://pitch-frame');
  assert.equal((await invoke(driver, 'start_listening', { device: null })).ok, true);
  assert.equal((await invoke(driver, 'play_tone', { qIndex: 138, millis: 2000 })).ok, true);
  const heard = await waitFor(async () =>
    (await since('audio://pitch-frame', framesBack)).filter((f) => f.f0 && Math.abs(f.f0 - 440) < 5).length >= 10, 5000);
  assert.ok(heard, 'the tone played after the restart comes back through the loopback at 440 Hz');
  // The output was not open yet when the microphone's status was sent: it opened for the tone.
  const back = (await since('audio://status', lossMark)).at(-1);
  assert.deepEqual(back, { listening: true, metronome: false, sampleRate: 48000, deviceName: 'Monitor of NullSink', messageAr: null });
});

// Last in the file: the server stays away afterwards (pressing start again once it is back is
// covered by the listening widget's unit test and, for the Core, by the test above).
test('the tuner says the microphone was lost and offers to start again', async () => {
  const { driver } = session;
  const pressed = () => driver.executeScript('return document.querySelector(".start-stop").getAttribute("aria-pressed")');
  const notice = () => driver.executeScript('return document.querySelector("[data-notice=device-lost]")?.textContent ?? null');
  // A test that failed while the server was away leaves it away.
  if (serverDown) pulse('start');
  await openScreen(driver, 'tuner', '.start-stop');
  await driver.executeScript('document.querySelector(".start-stop").click()');
  assert.ok(await waitFor(async () => (await pressed()) === 'true', 5000), 'the tuner listens');

  pulse('stop');
  assert.ok(await waitFor(async () => (await notice()) === LOST, 5000), `the notice reads: ${await notice()}`);
  assert.equal(await pressed(), 'false', 'the start button offers to start again');
});
