// Every route of the shell checked with axe-core in Chromium, at the window's opening size and at
// its smallest: no serious or critical violation.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { openShell, startUi } from './harness.mjs';

const axeSource = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const SIZES = [
  { name: 'wide', width: 1200, height: 840 },
  { name: 'smallest', width: 900, height: 640 },
];

// A saved melody, opened for practice from the composing screen's list as a student opens it.
const SAVED_MELODY = {
  id: 'saved-1', createdAt: '2026-01-01T00:00:00.000Z', nameAr: 'لحن للتمرين', bpm: 90,
  notes: [120, 124, 128, 130, 134].map((q) => ({ q, beats: 1, rest: false, seconds: 0.5, edited: false, cents: 0, conf: 1 })),
};

const ROUTES = [
  { name: 'journey', nav: 'journey' },
  { name: 'lesson', lesson: 'u0-l1-staff' },
  { name: 'flashcards', lesson: 'u0-l1-staff', exercise: 'u0-e1-staff-flashcards' },
  { name: 'staff writing', exercise: 'u0-e4-write-re-major' },
  { name: 'fingerboard quiz', exercise: 'u0-e7-fretboard-quiz' },
  { name: 'play', exercise: 'u0-e8-play-do-major' },
  { name: 'tuner', nav: 'tuner' },
  { name: 'free play', nav: 'freeplay' },
  { name: 'compose', nav: 'compose' },
  { name: 'melody', nav: 'compose', melody: SAVED_MELODY.id },
  { name: 'rooms', nav: 'rooms' },
  { name: 'progress', nav: 'progress' },
  { name: 'settings', nav: 'settings' },
];

let ui;
before(async () => {
  ui = await startUi({ viewport: { width: SIZES[0].width, height: SIZES[0].height } });
});
after(async () => {
  await ui?.close();
});

async function go(page, route) {
  await page.locator('[data-nav="journey"]').click();
  if (route.nav) await page.locator(`[data-nav="${route.nav}"]`).click();
  if (route.lesson) await page.locator(`.lesson-card[data-lesson="${route.lesson}"]`).click();
  if (route.exercise) await page.locator(`.main-area button[data-exercise="${route.exercise}"]`).first().click();
  if (route.melody) {
    await page.locator(`.saved-melody[data-melody="${route.melody}"] [data-action="practiseSaved"]`).click();
    await page.waitForSelector(`.melody-practice[data-melody="${route.melody}"] h1`);
  }
  await page.waitForSelector('.main-area h1');
  await page.waitForTimeout(300);
}

/** The serious and critical violations on the page, one line each with where they are. */
const seriousViolations = (page) => page.evaluate(async () => {
  const { violations } = await window.axe.run(document, { resultTypes: ['violations'] });
  return violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .flatMap((v) => v.nodes.map((n) => `${v.id}: ${n.target.join(' ')}`));
});

test('no route has a serious or critical accessibility violation', async () => {
  for (const size of SIZES) {
    const { page } = await openShell(ui, { instrumentId: 'oud' });
    await page.evaluate((melody) => {
      const store = JSON.parse(localStorage.getItem('ludara/v1'));
      localStorage.setItem('ludara/v1', JSON.stringify({ ...store, melodies: [melody] }));
    }, SAVED_MELODY);
    await page.reload();
    await page.setViewportSize({ width: size.width, height: size.height });
    await page.addScriptTag({ content: axeSource });
    const found = {};
    for (const route of ROUTES) {
      await go(page, route);
      const violations = await seriousViolations(page);
      if (violations.length) found[route.name] = violations;
    }
    await page.locator('.tools-button').click();
    const dock = await seriousViolations(page);
    if (dock.length) found['tools dock'] = dock;
    assert.deepEqual(found, {}, size.name);
    await page.close();
  }
});
