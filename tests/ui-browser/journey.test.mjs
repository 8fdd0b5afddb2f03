// The learning journey in Chromium without the Core: the lessons each instrument sees, a lesson
// walked from its first card to "done", and the next lesson opening at once.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { repoRoot, startUi } from './harness.mjs';

let ui;

before(async () => {
  ui = await startUi({ viewport: { width: 1200, height: 900 } });
  await mkdir(join(repoRoot, 'test-artifacts'), { recursive: true });
});

after(async () => {
  await ui?.close();
});

/** A page on the journey with the given instrument chosen and only the given lessons done. */
async function openJourney(instrumentId, done = []) {
  const lessons = Object.fromEntries(done.map((id) => [id, { status: 'done', completedAt: '2026-01-01T00:00:00.000Z' }]));
  const opened = await ui.open('/index.html', { store: { settings: { instrumentId }, lessons } });
  await opened.page.waitForSelector('.lesson-card');
  return opened;
}


const lessonIds = (page) => page.locator('[data-unit="unit0"] .lesson-card').evaluateAll((els) => els.map((e) => e.dataset.lesson));
const shared = ['u0-l1-staff', 'u0-l2-registers', 'u0-l3-intervals', 'u0-l4-major-scale', 'u0-l5-accidentals'];
const tail = ['u0-l8-rhythm', 'u0-l9-eastern-names', 'u0-l10-rast'];

test('each instrument sees the shared lessons with its own in between', async () => {
  const cases = [
    ['oud', ['u0-l6-fretboard', 'u0-l7-first-play']],
    ['violin', ['u0-l6v-violin-strings', 'u0-l7v-violin-first-play']],
    ['voice', ['u0-l6s-voice-range', 'u0-l7s-voice-sikah']],
    ['qanun', ['u0-l6q-course-map']],
  ];
  for (const [instrumentId, own] of cases) {
    const { page, problems } = await openJourney(instrumentId);
    assert.deepEqual(await lessonIds(page), [...shared, ...own, ...tail], instrumentId);
    assert.equal(await page.locator('[data-unit="unit0"] .unit-head h2').innerText(), 'الأساسيات');
    if (instrumentId === 'oud') {
      assert.equal(await page.locator('[data-unit="unit0"] .practice-item').count(), 5);
      assert.equal(await page.locator('[data-unit="unit0"] .practice-set .badge').innerText(), '٠ / ٥');
      await page.waitForFunction(() => document.fonts.status === 'loaded');
      await page.screenshot({ path: join(repoRoot, 'test-artifacts/journey.png'), fullPage: true });
    }
    assert.deepEqual(problems, { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] }, instrumentId);
    await page.close();
  }
});

test('finishing lesson 1 from its last card unlocks lesson 2', async () => {
  const { page, problems } = await openJourney('oud');
  const second = page.locator('[data-lesson="u0-l2-registers"]');
  assert.equal(await second.isDisabled(), true);
  assert.equal(await second.getAttribute('title'), 'أكمل الدرس السابق أولاً');
  assert.match(await second.innerText(), /مُقفل/);

  await page.locator('[data-lesson="u0-l1-staff"]').click();
  assert.equal(await page.locator('.main-area h1').innerText(), 'المدرج الموسيقي');
  assert.equal(await page.locator('.card-count').innerText(), 'بطاقة ١ / ٤');
  await page.locator('button.next').click();
  await page.waitForSelector('.staff-engraving svg');
  await page.waitForFunction(() => document.fonts.status === 'loaded');
  await page.screenshot({ path: join(repoRoot, 'test-artifacts/lesson-staff.png'), fullPage: true });
  await page.locator('button.next').click();
  await page.locator('button.next').click();
  assert.equal(await page.locator('.card-count').innerText(), 'بطاقة ٤ / ٤');
  await page.locator('button.mark-done').click();

  assert.equal(await page.locator('.main-area h1').innerText(), 'رحلة التعلّم');
  assert.equal(await second.isDisabled(), false);
  assert.match(await page.locator('[data-lesson="u0-l1-staff"]').innerText(), /✓ مكتمل/);
  assert.equal(await page.locator('[data-lesson="u0-l3-intervals"]').isDisabled(), true);
  const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('ludara/v1')));
  assert.equal(stored.lessons['u0-l1-staff'].status, 'done');
  assert.deepEqual(problems, { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] });
  await page.close();
});

test('a lesson of the maqam shows its staff with the two ajnas, and the oud its fingerboard', async () => {
  const before = [...shared, 'u0-l6-fretboard', 'u0-l7-first-play', 'u0-l8-rhythm', 'u0-l9-eastern-names'];
  const { page, problems } = await openJourney('oud', before);
  await page.locator('[data-lesson="u0-l10-rast"]').click();
  for (let i = 0; i < 2; i++) await page.locator('button.next').click();
  assert.equal(await page.locator('.lesson-card-body').getAttribute('data-card-type'), 'staff');
  await page.waitForSelector('.staff-engraving svg');
  await page.waitForFunction(() => document.fonts.status === 'loaded');
  await page.screenshot({ path: join(repoRoot, 'test-artifacts/lesson-rast.png'), fullPage: true });

  await page.locator('.back-button').click();
  await page.locator('[data-lesson="u0-l7-first-play"]').click();
  await page.locator('button.next').click();
  assert.equal(await page.locator('.oud-drawing').count(), 1);
  await page.screenshot({ path: join(repoRoot, 'test-artifacts/lesson-fretboard.png'), fullPage: true });
  assert.deepEqual(problems, { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] });
  await page.close();
});

test('maqam saba draws its hijaz, which starts inside saba, on a second row of brackets', async () => {
  const before = [...shared, 'u0-l6-fretboard', 'u0-l7-first-play', ...tail, 'u1-l1-half-flat', 'u1-l2-rast', 'u1-l3-bayati',
    'u2-l1-augmented-second', 'u2-l2-hijaz', 'u2-l3-nahawand', 'u3-l1-kurd', 'u3-l2-ajam'];
  const { page, problems } = await openJourney('oud', before);
  await page.locator('[data-lesson="u3-l3-saba"]').click();
  await page.locator('button.next').click();
  await page.waitForSelector('.staff-engraving svg .staff-bracket');
  const rows = await page.locator('.staff-bracket').evaluateAll((paths) => paths.map((p) => Number(p.getAttribute('d').split(' ')[2])));
  assert.equal(rows.length, 2);
  assert.ok(rows[1] > rows[0] + 20, `hijaz below saba: ${rows}`);
  const labels = await page.locator('.staff-overlay text').evaluateAll((texts) => texts.map((t) => t.textContent));
  assert.ok(labels.includes('جنس صبا') && labels.includes('جنس حجاز'), labels.join(' '));
  await page.waitForFunction(() => document.fonts.status === 'loaded');
  await page.screenshot({ path: join(repoRoot, 'test-artifacts/lesson-saba.png'), fullPage: true });
  await page.locator('button.next').click();
  assert.equal(await page.locator('.oud-drawing').count(), 1);
  await page.screenshot({ path: join(repoRoot, 'test-artifacts/lesson-saba-oud.png'), fullPage: true });
  assert.deepEqual(problems, { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] });
  await page.close();
});

const firstUnitOnTheOud = {
  lessons: [...shared, 'u0-l6-fretboard', 'u0-l7-first-play', ...tail],
  exercises: ['u0-e1-staff-flashcards', 'u0-e2-register-flashcards', 'u0-e3-interval-flashcards', 'u0-e4-write-re-major',
    'u0-e5-write-la-major', 'u0-e6-accidental-flashcards', 'u0-e7-fretboard-quiz', 'u0-e8-play-do-major', 'u0-e9-play-sol-major',
    'u0-e10-play-do-major-metronome', 'u0-e11-eastern-flashcards', 'u0-e12-find-sikah', 'u0-e13-play-jins-rast'],
};

/** Every lesson and exercise of the first unit done on the oud: the student stands at the start of the second. */
async function openAfterFirstUnit(viewport) {
  const opened = await ui.open('/index.html');
  await opened.page.setViewportSize(viewport);
  await opened.page.evaluate(({ lessons, exercises }) => {
    localStorage.clear();
    const done = Object.fromEntries(lessons.map((id) => [id, { status: 'done', completedAt: '2026-12-01T10:00:00Z' }]));
    const attempts = exercises.map((exerciseId, id) => ({
      id, exerciseId, instrumentId: 'oud', startedAt: '2026-12-01T10:00:00Z', score: 100, passed: true, verdicts: [],
    }));
    localStorage.setItem('ludara/v1', JSON.stringify({ settings: { instrumentId: 'oud' }, lessons: done, attempts }));
  }, firstUnitOnTheOud);
  await opened.page.reload();
  await opened.page.waitForSelector('.unit-map');
  return opened;
}

test('the journey shows the units in order and where the student stands among them', async () => {
  for (const viewport of [{ width: 1200, height: 840 }, { width: 900, height: 640 }]) {
    const { page, problems } = await openAfterFirstUnit(viewport);
    const items = page.locator('.unit-map li');
    assert.deepEqual(await items.evaluateAll((els) => els.map((e) => e.dataset.stage)), ['done', 'current', 'ahead', 'ahead']);
    assert.deepEqual(await page.locator('.unit-map-title').allInnerTexts(),
      ['الأساسيات', 'البياتي والراست', 'الحجاز والنهاوند', 'الكرد والعجم والصبا والسيكاه']);
    assert.equal(await items.nth(1).getAttribute('aria-current'), 'step');
    assert.match(await items.nth(0).innerText(), /✓ ١٠ من ١٠ دروس/);
    assert.match(await items.nth(1).innerText(), /أنت هنا/);
    assert.equal(await page.locator('.journey-screen .next-step').getAttribute('data-step'), 'u1-l1-half-flat');
    // The first lesson of the next unit is open, the one after it still shut.
    assert.equal(await page.locator('[data-lesson="u1-l1-half-flat"]').isDisabled(), false);
    assert.equal(await page.locator('[data-lesson="u1-l2-rast"]').isDisabled(), true);
    assert.deepEqual(await page.locator('.unit-section').evaluateAll((els) => els.map((e) => e.dataset.unit)), ['unit0', 'unit1', 'unit2', 'unit3']);
    await page.waitForFunction(() => document.fonts.status === 'loaded');
    const name = `${viewport.width}x${viewport.height}`;
    await page.screenshot({ path: join(repoRoot, `test-artifacts/journey-units-${name}.png`) });
    await items.nth(2).locator('button').click();
    await page.waitForFunction(() => {
      const head = document.querySelector('[data-unit="unit2"] .unit-head');
      const box = head?.getBoundingClientRect();
      return box !== undefined && box.top >= 0 && box.top < window.innerHeight / 2;
    });
    await page.screenshot({ path: join(repoRoot, `test-artifacts/journey-unit2-${name}.png`) });
    assert.deepEqual(problems, { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] }, name);
    await page.close();
  }
});
