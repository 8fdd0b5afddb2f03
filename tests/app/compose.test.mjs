// The composing screen in the real application: a phrase hummed by a sampled voice (rendered by
// fluidsynth from bench/corpus/make_hum.py) is played into the loopback while the screen records,
// written with smoothing, saved, and opened as an oud exercise.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { clickButton, freshHome, openScreen, openSession, recordEvents, sleep, waitFor } from './harness.mjs';

let session;
let folder;
before(async () => {
  folder = mkdtempSync(path.join(tmpdir(), 'ludara-hum-'));
  session = await openSession(freshHome());
});
after(async () => {
  await session?.close();
  rmSync(folder, { recursive: true, force: true });
});

const selectorCount = (driver, selector) => driver.executeScript('return document.querySelectorAll(arguments[0]).length', selector);

/** The hummed phrase as a WAV file, and the notes it means. */
function renderHum() {
  const midi = path.join(folder, 'hum.mid');
  const wav = path.join(folder, 'hum.wav');
  const truth = JSON.parse(execFileSync('python3', [path.resolve('bench/corpus/make_hum.py'), midi], { encoding: 'utf8' }));
  execFileSync('fluidsynth', ['-ni', '-R', '0', '-C', '0', '-r', '48000', '-g', '0.5', '-F', wav, '-T', 'wav',
    '/usr/share/sounds/sf2/FluidR3_GM.sf2', midi], { stdio: 'ignore' });
  return { wav, truth };
}

test('a hum played into the loopback while recording is written, saved and practised', async () => {
  const { driver } = session;
  const { wav, truth } = renderHum();
  await recordEvents(driver);
  await openScreen(driver, 'compose', '.screen.compose');
  await driver.executeScript('document.querySelector(\'[data-source="voice"]\').click()');
  assert.ok(await clickButton(driver, '🎙 سجّل', '.compose button'), 'the record button is there');
  const listening = await waitFor(() => driver.executeScript(
    'return (window.__seen ?? []).some(([name, text]) => name === "audio://status" && JSON.parse(text).listening)'), 5000);
  assert.ok(listening, 'the Core opened the microphone');
  await sleep(300);
  execFileSync('paplay', [wav]);
  await sleep(500);
  assert.ok(await clickButton(driver, '■ أوقف', '.compose button'), 'the stop button is there');
  assert.ok(await waitFor(() => driver.executeScript('return !!document.querySelector(".compose .fix-card")'), 5000), 'notes were written');

  // Humming wavers: the notes are read whole once smoothing is on.
  if (await driver.executeScript('return document.querySelector(\'[data-action="smoothing"]\').getAttribute("aria-pressed")') !== 'true') {
    await driver.executeScript('document.querySelector(\'[data-action="smoothing"]\').click()');
  }
  await driver.executeScript('document.querySelector(\'[data-action="save"]\').click()');
  const saved = await waitFor(() => driver.executeScript(`
    const record = JSON.parse(localStorage.getItem('ludara/v1') ?? '{}');
    return (record.melodies ?? [])[0] ?? null;`), 3000);
  assert.ok(saved, 'the melody was saved');
  assert.deepEqual(saved.notes.filter((n) => !n.rest).map((n) => n.q), truth.notes.map((n) => n.q));
  assert.ok(Math.abs(saved.bpm - truth.bpm) <= 4, `tempo ${saved.bpm}`);

  await driver.executeScript('document.querySelector(\'[data-action="practiseSaved"]\').click()');
  assert.ok(await waitFor(() => driver.executeScript('return !!document.querySelector(".melody-practice .play-exercise")'), 5000),
    'the saved melody opens as an exercise');
  // The engraver loads with the first staff, so the notes are drawn a moment after the exercise shows.
  const engraved = () => selectorCount(driver, '.melody-practice .staff-card svg .vf-stavenote');
  await waitFor(async () => (await engraved()) === truth.notes.length, 10000);
  assert.equal(await engraved(), truth.notes.length);
});
