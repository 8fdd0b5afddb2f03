// Reads the memory of the application's processes at each stage of a short walk through it, over
// several launches, and prints the median of each. Run through run_footprint.sh, which sets up the
// display, the session bus and the loopback sound server the same way as the real-application tests.
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import {
  clickButton, freshHome, invoke, isMainWindow, openScreen, openSession, recordEvents, sleep, startApp, startListening,
  visibleWindows, waitFor,
} from '../../tests/app/harness.mjs';

const LAUNCHES = Number(process.env.LUDARA_FOOTPRINT_LAUNCHES ?? 3);
const SETTLE_MS = 5000;
// Past the page's first memory check (the shell has it check every 30 s), when it has dropped
// what it can rebuild.
const SETTLED_MS = 40000;

function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.replace(/^.*\) /s, '').split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // the process ended while the list was read
    }
  }
  const all = [pid];
  for (let i = 0; i < all.length; ++i) all.push(...(children.get(all[i]) ?? []));
  return all;
}

/** {name → {pss, rss, count}} in kB over the application's process and everything it started. */
function memoryOf(appPid) {
  const byName = {};
  for (const pid of descendants(appPid)) {
    let rollup;
    let name;
    try {
      rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      name = path.basename(readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0]);
    } catch {
      continue;
    }
    const field = (key) => Number(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0);
    const entry = (byName[name] ??= { pss: 0, rss: 0, count: 0 });
    entry.pss += field('Pss');
    entry.rss += field('Rss');
    entry.count += 1;
  }
  return byName;
}

async function idleLaunch() {
  const app = startApp(freshHome());
  try {
    if (!(await waitFor(() => visibleWindows(app.pid).some(isMainWindow), 20000, 100))) {
      throw new Error(`the main window did not show\n${app.stderrText}`);
    }
    await sleep(SETTLE_MS);
    const idle = memoryOf(app.pid);
    await sleep(SETTLED_MS - SETTLE_MS);
    return { idle, [`idle, ${SETTLED_MS / 1000} s`]: memoryOf(app.pid) };
  } finally {
    app.kill('SIGKILL');
    await new Promise((resolve) => (app.exitCode === null ? app.once('exit', resolve) : resolve()));
  }
}

async function takeOfThePlayExercise(driver) {
  await driver.executeScript(
    'document.querySelector(\'.practice-item[data-exercise="u0-e8-play-do-major"]\').click()');
  await waitFor(() => driver.executeScript('return !!document.querySelector(".play-exercise")'), 5000);
  if (!(await clickButton(driver, '🎙 ابدأ'))) throw new Error('the take did not start');
  await startListening(driver);
  const notes = [96, 100, 104, 106, 110, 114, 118, 120].map((qIndex, i) => ({ qIndex, atMillis: 300 + i * 750, millis: 600 }));
  await invoke(driver, 'play_melody', { notes });
  const graded = await waitFor(() => driver.executeScript(`
    const record = JSON.parse(localStorage.getItem('ludara/v1') ?? '{}');
    return (record.attempts ?? []).length > 0;`), 20000, 250);
  // On a loaded machine the loopback can miss notes; the take has still run through the page.
  if (!graded) console.error('warning: the take was not graded within 20 s');
}

/** The stages of the walk, each leaving the page where the next one starts. */
const walk = [
  ['journey', (driver) => openScreen(driver, 'journey', '.lesson-card')],
  ['lesson', async (driver) => {
    await driver.executeScript('document.querySelector(".lesson-card:not([disabled])").click()');
    await waitFor(() => driver.executeScript('return !!document.querySelector(".lesson-screen")'), 5000);
  }],
  ['play + take', async (driver) => {
    await openScreen(driver, 'journey', '.practice-item[data-exercise="u0-e8-play-do-major"]');
    await takeOfThePlayExercise(driver);
  }],
  ['tuner', async (driver) => {
    await openScreen(driver, 'tuner', '.start-stop');
    await driver.executeScript('document.querySelector(".start-stop").click()');
  }],
];

async function walkLaunch() {
  const session = await openSession(freshHome());
  try {
    const stages = {};
    await recordEvents(session.driver);
    await sleep(SETTLE_MS);
    stages['idle (automation)'] = memoryOf(session.appPid());
    for (const [name, step] of walk) {
      await step(session.driver);
      await sleep(SETTLE_MS);
      stages[name] = memoryOf(session.appPid());
    }
    return stages;
  } finally {
    await session.close();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const mb = (kB) => (kB / 1024).toFixed(1).padStart(7);

function printTable(runs) {
  const stages = Object.keys(runs[0]);
  console.log(`median of ${runs.length} launches, MB (PSS / RSS)`);
  console.log(`${'stage'.padEnd(18)} ${'process'.padEnd(22)} ${'PSS'.padStart(7)} ${'RSS'.padStart(7)}`);
  for (const stage of stages) {
    const names = [...new Set(runs.flatMap((run) => Object.keys(run[stage])))].sort();
    const total = (key) => median(runs.map((run) => Object.values(run[stage]).reduce((sum, e) => sum + e[key], 0)));
    for (const name of names) {
      const of = (key) => median(runs.map((run) => run[stage][name]?.[key] ?? 0));
      const label = of('count') > 1 ? `${name} ×${of('count')}` : name;
      console.log(`${stage.padEnd(18)} ${label.padEnd(22)} ${mb(of('pss'))} ${mb(of('rss'))}`);
    }
    console.log(`${stage.padEnd(18)} ${'total'.padEnd(22)} ${mb(total('pss'))} ${mb(total('rss'))}`);
  }
}

const runs = [];
for (let i = 0; i < LAUNCHES; ++i) {
  const idle = await idleLaunch();
  runs.push({ ...idle, ...(await walkLaunch()) });
}
printTable(runs);
