// Runs the application with stamped events (--stamp-events), opens the play exercise's take so its
// live panel runs, plays clicks (the metronome) and tones into the loopback, and records in the page,
// as each batch arrives, when it came. Run through run_latency.sh.
import os from 'node:os';
import {
  clickButton, freshHome, invoke, openScreen, openSession, recordEvents, sleep, startListening, waitFor,
} from '../../tests/app/harness.mjs';

const SECONDS = Number(process.env.LUDARA_LATENCY_SECONDS ?? 60);
const TIMED = ['audio://pitch-frame', 'audio://onset'];
const SETTLE_MS = 2000;

// Kept in the page: for each timed event, its name, its sample time `t` (engine seconds), when the
// Core emitted it and when the page received it (wall-clock ms), and the engine clock's origin.
const STAMP_SCRIPT = `
  window.__arrivals = [];
  const previous = window.__ludaraDeliver;
  window.__ludaraDeliver = (batch, stamps) => {
    const arrivedMs = performance.timeOrigin + performance.now();
    if (stamps) {
      batch.forEach(([name, payload], i) => {
        if (arguments[0].includes(name)) {
          window.__arrivals.push([name, payload.t, stamps.emittedMs[i], stamps.flushedMs, arrivedMs, stamps.originMs]);
        }
      });
    }
    if (previous) previous(batch);
  };`;

async function openLivePanel(driver) {
  await openScreen(driver, 'journey', '.practice-item[data-exercise="u0-e8-play-do-major"]');
  await driver.executeScript(
    'document.querySelector(\'.practice-item[data-exercise="u0-e8-play-do-major"]\').click()');
  await waitFor(() => driver.executeScript('return !!document.querySelector(".play-exercise")'), 5000);
  if (!(await clickButton(driver, '🎙 ابدأ'))) throw new Error('the take did not start');
  await startListening(driver);
}

async function playForAWhile(driver) {
  await invoke(driver, 'start_metronome', { bpm: 120, beatsPerBar: 4 });
  const end = Date.now() + SECONDS * 1000;
  let qIndex = 96;
  while (Date.now() < end) {
    await invoke(driver, 'play_tone', { qIndex, millis: 400 });
    qIndex = qIndex >= 130 ? 96 : qIndex + 2;
    await sleep(700);
    // The take ends once it has heard enough; listening goes on without it, the panel still shown.
    const recent = await driver.executeScript(
      'const a = window.__arrivals; return a.length > 0 && performance.timeOrigin + performance.now() - a[a.length - 1][4] < 1500');
    if (!recent) await invoke(driver, 'start_listening', { device: null });
  }
  await invoke(driver, 'stop_metronome', {});
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
function line(label, values) {
  const sorted = [...values].sort((a, b) => a - b);
  if (sorted.length === 0) return `${label.padEnd(40)} no events`;
  const [p50, p95, p99] = [50, 95, 99].map((p) => percentile(sorted, p).toFixed(2).padStart(8));
  return `${label.padEnd(40)} ${String(sorted.length).padStart(6)} ${p50} ${p95} ${p99} ${sorted.at(-1).toFixed(2).padStart(8)}`;
}

const session = await openSession(freshHome(), { args: ['--stamp-events'] });
let arrivals;
try {
  const { driver } = session;
  await recordEvents(driver);
  await driver.executeScript(STAMP_SCRIPT, TIMED);
  await invoke(driver, 'set_latency', { millis: 0 });
  await openLivePanel(driver);
  await playForAWhile(driver);
  arrivals = await driver.executeScript('return window.__arrivals');
} finally {
  await session.close();
}

console.log(`${SECONDS} s of clicks and tones, load average ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}`);
console.log(`${'ms'.padEnd(40)} ${'events'.padStart(6)} ${'p50'.padStart(8)} ${'p95'.padStart(8)} ${'p99'.padStart(8)} ${'max'.padStart(8)}`);
const of = (name) => arrivals.filter(([n]) => !name || n === name);
console.log(line('Core-to-page (emitted → page), all', of().map(([, , emitted, , arrived]) => arrived - emitted)));
for (const name of TIMED) {
  console.log(line(`  ${name}`, of(name).map(([, , emitted, , arrived]) => arrived - emitted)));
}
console.log(line('  of which emitted → delivery call', of().map(([, , emitted, flushed]) => flushed - emitted)));
// The take's first moments repaint the whole window while its first events arrive; shown apart as
// well, so that the rest of the minute is seen without them.
const settled = arrivals.length ? arrivals[0][4] + SETTLE_MS : 0;
console.log(line(`  after the take's first ${SETTLE_MS / 1000} s`, of().filter(([, , , , arrived]) => arrived >= settled).map(([, , emitted, , arrived]) => arrived - emitted)));
for (const name of TIMED) {
  const full = of(name).map(([, t, , , arrived, origin]) => arrived - (origin + t * 1000));
  console.log(line(`full path (sample time t → page) ${name.replace('audio://', '')}`, full));
}
