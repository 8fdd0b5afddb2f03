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

/** A page on the journey with an empty store and the given instrument chosen. */
async function openJourney(instrumentId) {
  const opened = await ui.open('/index.html');
  await opened.page.evaluate((id) => {
    localStorage.clear();
    localStorage.setItem('ludara/v1', JSON.stringify({ settings: { instrumentId: id } }));
  }, instrumentId);
  await opened.page.reload();
  await opened.page.waitForSelector('.lesson-card');
  return opened;
}


const lessonIds = (page) => page.locator('.lesson-card').evaluateAll((els) => els.map((e) => e.dataset.lesson));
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
    assert.equal(await page.locator('.unit-head h2').innerText(), 'الأساسيات');
    if (instrumentId === 'oud') {
      assert.equal(await page.locator('.practice-item').count(), 5);
      assert.equal(await page.locator('.practice-set .badge').innerText(), '٠ / ٥');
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
  const { page, problems } = await openJourney('oud');
  const before = [...shared, 'u0-l6-fretboard', 'u0-l7-first-play', 'u0-l8-rhythm', 'u0-l9-eastern-names'];
  await page.evaluate((ids) => {
    const store = JSON.parse(localStorage.getItem('ludara/v1'));
    store.lessons = Object.fromEntries(ids.map((id) => [id, { status: 'done', completedAt: '2026-01-01T00:00:00.000Z' }]));
    localStorage.setItem('ludara/v1', JSON.stringify(store));
  }, before);
  await page.reload();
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
