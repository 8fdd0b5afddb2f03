// The maqam units in the real window: maqam bayati played into the loopback and graded, once with
// its E half-flat in tune and once with it a quarter tone sharp (the E natural a student's finger
// slips to); and the journey with the student's place among the units, photographed at both sizes.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { By } from 'selenium-webdriver';
import {
  clickButton, freshHome, openScreen, openSession, paintedScreenshot, playFromOutside, recordEvents, startListening, waitFor,
} from './harness.mjs';

let session;
before(async () => {
  session = await openSession(freshHome());
});
after(async () => {
  await session?.close();
});

const EXERCISE = 'u1-bayati-scale';
// D3 to D4 and back on the oud: D, E half-flat, F, G, A, B flat, C, D.
const UP = [100, 103, 106, 110, 114, 116, 120, 124];
const BAYATI = [...UP, ...UP.slice(0, -1).reverse()];
const E_HALF_FLAT = [1, 13];

async function attemptsOf(driver) {
  return driver.executeScript(`
    const record = JSON.parse(localStorage.getItem('ludara/v1') ?? '{}');
    return (record.attempts ?? []).filter((a) => a.exerciseId === arguments[0]);`, EXERCISE);
}

/** Opens the exercise from its unit's practice set, plays the notes into the loopback, returns the stored attempt. */
async function playTake(driver, qIndices, before) {
  await openScreen(driver, 'journey', '.journey-screen');
  await driver.executeScript(`document.querySelector('.practice-item[data-exercise="${EXERCISE}"]').click()`);
  assert.ok(await waitFor(() => driver.executeScript('return !!document.querySelector(".play-exercise")'), 5000));
  await recordEvents(driver);
  assert.ok(await clickButton(driver, '🎙 ابدأ'), 'the take starts');
  await startListening(driver);
  await playFromOutside(qIndices.map((qIndex, i) => ({ qIndex, atMillis: 300 + i * 750, millis: 600 })));
  const stored = await waitFor(async () => {
    const attempts = await attemptsOf(driver);
    return attempts.length > before ? attempts[attempts.length - 1] : null;
  }, 30000, 250);
  assert.ok(stored, 'the graded take was stored as an attempt');
  return stored;
}

test('maqam bayati is graded through the loopback: its E half-flat in tune, then a quarter tone sharp', async () => {
  const { driver } = session;
  const right = await playTake(driver, BAYATI, 0);
  assert.equal(right.instrumentId, 'oud');
  assert.equal(right.verdicts.length, 15);
  assert.deepEqual(right.verdicts.map((v) => v.qIndex), BAYATI);
  for (const i of E_HALF_FLAT) {
    assert.equal(right.verdicts[i].outcome, 'matched', `note ${i}: ${JSON.stringify(right.verdicts[i])}`);
    assert.ok(Math.abs(right.verdicts[i].centsError) < 15, `note ${i} in tune: ${right.verdicts[i].centsError}`);
  }
  assert.equal(right.passed, true, `score ${right.score}`);
  assert.ok(right.score >= 90, `score ${right.score}`);

  const sharp = await playTake(driver, BAYATI.map((q, i) => (E_HALF_FLAT.includes(i) ? q + 1 : q)), 1);
  for (const i of E_HALF_FLAT) {
    const verdict = sharp.verdicts[i];
    // A quarter tone is fifty cents: the note is heard sharp, or as another note altogether.
    const heardSharp = verdict.outcome === 'matched' ? verdict.centsError > 35 : true;
    assert.ok(heardSharp, `note ${i} heard a quarter tone sharp: ${JSON.stringify(verdict)}`);
  }
  for (const i of BAYATI.keys()) {
    if (E_HALF_FLAT.includes(i)) continue;
    assert.ok(Math.abs(sharp.verdicts[i].centsError ?? 99) < 15, `note ${i} still in tune: ${JSON.stringify(sharp.verdicts[i])}`);
  }
  assert.ok(sharp.score < right.score, `the sharp take scores below the right one (${sharp.score} < ${right.score})`);
});

// Every lesson of the first unit done on the oud and every exercise on the way passed.
const firstUnit = {
  lessons: ['u0-l1-staff', 'u0-l2-registers', 'u0-l3-intervals', 'u0-l4-major-scale', 'u0-l5-accidentals',
    'u0-l6-fretboard', 'u0-l7-first-play', 'u0-l8-rhythm', 'u0-l9-eastern-names', 'u0-l10-rast'],
  exercises: ['u0-e1-staff-flashcards', 'u0-e2-register-flashcards', 'u0-e3-interval-flashcards', 'u0-e4-write-re-major',
    'u0-e5-write-la-major', 'u0-e6-accidental-flashcards', 'u0-e7-fretboard-quiz', 'u0-e8-play-do-major', 'u0-e9-play-sol-major',
    'u0-e10-play-do-major-metronome', 'u0-e11-eastern-flashcards', 'u0-e12-find-sikah', 'u0-e13-play-jins-rast'],
};

test('the journey in the real window shows the units in order and the student in the second', async () => {
  const { driver } = session;
  await driver.executeScript(`
    const { lessons, exercises } = arguments[0];
    const record = JSON.parse(localStorage.getItem('ludara/v1') ?? '{}');
    record.lessons = Object.fromEntries(lessons.map((id) => [id, { status: 'done', completedAt: '2026-12-01T10:00:00Z' }]));
    const passed = exercises.map((exerciseId, i) => ({
      id: 1000 + i, exerciseId, instrumentId: 'oud', startedAt: '2026-12-01T10:00:00Z', score: 100, passed: true, verdicts: [],
    }));
    record.attempts = [...(record.attempts ?? []), ...passed];
    localStorage.setItem('ludara/v1', JSON.stringify(record));`, firstUnit);
  await driver.navigate().refresh();
  assert.ok(await waitFor(() => driver.executeScript('return !!document.querySelector(".unit-map")'), 15000, 100), 'the journey came back');
  const stages = await driver.executeScript('return [...document.querySelectorAll(".unit-map li")].map((li) => li.dataset.stage)');
  assert.deepEqual(stages, ['done', 'current', 'ahead', 'ahead']);
  const next = await driver.executeScript('return document.querySelector(".journey-screen .next-step")?.dataset.step');
  assert.equal(next, 'u1-l1-half-flat');
  await driver.executeScript('return document.fonts.ready.then(() => true)');

  const shots = path.resolve('test-artifacts');
  mkdirSync(shots, { recursive: true });
  for (const size of [{ width: 1200, height: 840 }, { width: 900, height: 640 }]) {
    await driver.manage().window().setRect(size);
    await waitFor(() => driver.executeScript('return window.innerWidth === arguments[0]', size.width), 3000, 100);
    const inner = await driver.executeScript('return [window.innerWidth, window.innerHeight]');
    const png = await paintedScreenshot(driver, By.css('body'));
    writeFileSync(path.join(shots, `app-journey-${size.width}x${size.height}.png`), png, 'base64');
    assert.equal(inner[0], size.width, `the window took ${size.width} × ${size.height}: ${inner}`);
  }
});
