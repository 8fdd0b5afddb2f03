// The play-exercise screen in Chromium without the Core: a demonstration with mistakes graded on
// the staff, the fingering and the results card, and stored as an attempt; a take stopped before
// any note; the card that replaces the grade on an instrument that was never measured.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { repoRoot, startUi } from './harness.mjs';

let ui;

before(async () => {
  ui = await startUi({ viewport: { width: 1240, height: 1000 } });
  await mkdir(join(repoRoot, 'test-artifacts'), { recursive: true });
});

after(async () => {
  await ui?.close();
});

const noProblems = { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] };


/** The exercise opened from the journey's practice set, as a student would, with an empty store. */
async function openExercise(instrumentId, exerciseId) {
  const opened = await ui.open('/index.html', { store: { settings: { instrumentId } } });
  await opened.page.locator(`.practice-item[data-exercise="${exerciseId}"]`).click();
  await opened.page.waitForSelector(`.exercise-frame[data-exercise="${exerciseId}"] .play-exercise`);
  return opened;
}

/** Notehead colours of the exercise's staff, in note order. */
const staffFills = (page) => page.evaluate(() => [...document.querySelectorAll('.staff-card svg > .vf-stavenote')]
  .map((group) => getComputedStyle(group.querySelector('.vf-notehead text')).fill));

const storedAttempts = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('ludara/v1')).attempts ?? []);

const excellent = 'rgb(47, 125, 82)';
const good = 'rgb(163, 116, 24)';
const review = 'rgb(176, 58, 31)';

test('a demonstration with mistakes is graded on the staff and stored', async () => {
  const { page, problems } = await openExercise('oud', 'u0-e8-play-do-major');
  assert.equal(await page.locator('.live-panel').innerText(), 'شغّل الميكروفون لتبدأ');
  assert.ok(await page.getByText('الاستماع الحقيقي إلى العود يعمل في تطبيق سطح المكتب.', { exact: false }).isVisible());
  assert.deepEqual(await page.locator('.fingering-line').innerText(),
    '١: وتر لا — دستان ٣، ٢: وتر ري مفتوح، ٣: وتر ري — دستان ٢، ٤: وتر ري — دستان ٣، ٥: وتر صول مفتوح، ٦: وتر صول — دستان ٢، ٧: وتر صول — دستان ٤، ٨: وتر دو مفتوح');

  // Through the take the live panel shows every state whole, and only grows: a panel sized by
  // its content made each redraw lay out the stage beside it. The next place to play, contained
  // the same way, shows each of its lines whole too.
  await page.evaluate(() => {
    window.panelBoxes = [];
    window.clippedNext = [];
    const sample = () => {
      const panel = document.querySelector('.live-panel');
      if (panel && panel.dataset.live !== 'idle') {
        const box = `${panel.offsetHeight}${panel.scrollHeight > panel.clientHeight ? ` overflows in ${panel.dataset.live}` : ''}`;
        if (window.panelBoxes.at(-1) !== box) window.panelBoxes.push(box);
      }
      const next = document.querySelector('.next-at');
      if (next && next.scrollHeight > next.clientHeight) window.clippedNext.push(next.textContent);
      if (!document.querySelector('.results-card')) requestAnimationFrame(sample);
    };
    requestAnimationFrame(sample);
  });
  await page.getByRole('button', { name: 'جرّب بأخطاء' }).click();
  await page.waitForSelector('.play-exercise[data-phase="listening"]');
  assert.equal(await page.getByRole('button', { name: 'جرّب بأخطاء' }).count(), 0, 'no demonstration while one runs');
  await page.waitForSelector('.next-at');
  assert.match(await page.locator('.next-at').innerText(), /^التالية: /);
  // Half-way through, the judged notes are already coloured from the live marks.
  await page.waitForFunction(() => document.querySelector('.live-panel')?.dataset.live === 'onTarget', null, { timeout: 5000 });
  await page.waitForFunction(() => document.querySelectorAll('.fingering .place-mark > circle[fill="#6fbf8e"]').length >= 2, null, { timeout: 8000 });
  await page.screenshot({ path: join(repoRoot, 'test-artifacts/play-live.png') });
  await page.waitForSelector('.results-card', { timeout: 20_000 });

  assert.equal(await page.locator('.results-card .headline').innerText(), 'أحسنت — اجتزت تمرين «اعزف سلم دو الكبير على العود» بنتيجة ٨٧٪');
  assert.equal(await page.locator('.score-number').innerText(), '٨٧٪');
  const heights = await page.evaluate(() => window.panelBoxes);
  assert.ok(heights.every((h, i) => /^\d+$/.test(h) && (i === 0 || Number(h) > Number(heights[i - 1]))),
    `the live panel's heights: ${heights.join(', ')}`);
  assert.deepEqual(await page.evaluate(() => window.clippedNext), []);
  assert.equal(await page.locator('.results-card').getByText('أكثر نغمة تحتاج مراجعة: مي — بوسليك').count(), 1);
  const rows = await page.locator('.verdict-row').evaluateAll((els) => els.map((e) => [e.dataset.outcome, e.dataset.grade]));
  assert.deepEqual(rows, [
    ['matched', 'ممتاز'], ['matched', 'ممتاز'], ['wrong', 'راجع'], ['matched', 'ممتاز'],
    ['matched', 'ممتاز'], ['matched', 'جيد'], ['matched', 'ممتاز'], ['matched', 'ممتاز'],
  ]);
  assert.match(await page.locator('.verdict-row').nth(2).innerText(), /عزفت مي نصف بيمول — سيكاه بدل مي — بوسليك — الفرق ربع تون/);
  assert.match(await page.locator('.verdict-row').nth(2).innerText(), /✗ راجع/);
  assert.match(await page.locator('.verdict-row').nth(5).innerText(), /~ جيد/);
  assert.deepEqual(await staffFills(page), [excellent, excellent, review, excellent, excellent, good, excellent, excellent]);
  // The oud's marks: "correct" green for every judged note but the slipped third, "wrong".
  const markFills = await page.locator('.fingering .place-mark > circle:first-child').evaluateAll((els) => els.map((e) => e.getAttribute('fill')));
  assert.deepEqual(markFills, ['#6fbf8e', '#6fbf8e', '#e07a5f', '#6fbf8e', '#6fbf8e', '#6fbf8e', '#6fbf8e', '#6fbf8e']);

  const attempts = await storedAttempts(page);
  assert.equal(attempts.length, 1);
  assert.deepEqual({ ...attempts[0], startedAt: undefined, verdicts: attempts[0].verdicts.map((v) => v.outcome) }, {
    id: 1, exerciseId: 'u0-e8-play-do-major', instrumentId: 'oud', startedAt: undefined, score: 87, passed: true,
    verdicts: ['matched', 'matched', 'wrong', 'matched', 'matched', 'matched', 'matched', 'matched'],
  });
  assert.equal(await page.getByRole('button', { name: '🎙 أعد المحاولة' }).count(), 1);

  await page.waitForFunction(() => document.fonts.status === 'loaded');
  // The screen scrolls inside the main area; a tall window shows all of it at once.
  await page.setViewportSize({ width: 1240, height: 1900 });
  await page.screenshot({ path: join(repoRoot, 'test-artifacts/play.png') });
  assert.deepEqual(problems, noProblems);
  await page.close();
});

test('a take stopped before any note heard nothing and stores nothing', async () => {
  const { page, problems } = await openExercise('oud', 'u0-e8-play-do-major');
  await page.getByRole('button', { name: '🎙 ابدأ' }).click();
  await page.waitForSelector('.live-panel[data-live="waiting"]');
  assert.equal(await page.locator('.live-heard').innerText(), 'أستمع إليك…');
  await page.getByRole('button', { name: '■ إيقاف' }).click();
  await page.waitForSelector('.play-exercise[data-phase="graded"]');
  assert.equal(await page.getByRole('status').innerText(),
    'لم أسمع شيئاً في هذه المحاولة، فلم أحتسب لها نتيجة. تأكّد من الميكروفون ثم ابدأ من جديد.');
  assert.equal(await page.locator('.results-card').count(), 0);
  assert.deepEqual(await storedAttempts(page), []);
  assert.deepEqual(problems, noProblems);
  await page.close();
});

test('the qanun is followed but not graded', async () => {
  // The qanun's play exercises are reached through its own lesson, not the practice set.
  const { page, problems } = await ui.open('/index.html');
  await page.evaluate(() => {
    localStorage.clear();
    localStorage.setItem('ludara/v1', JSON.stringify({ settings: { instrumentId: 'qanun' } }));
  });
  await page.reload();
  await page.locator('.nav-entry[data-nav="progress"]').click();
  await page.locator('[data-exercise="u0-e8q-play-course-ladder"]').click();
  await page.waitForSelector('.exercise-frame[data-exercise="u0-e8q-play-course-ladder"] .play-exercise');
  await page.getByRole('button', { name: 'جرّب بدون عود — عزف نظيف' }).click();
  await page.waitForSelector('.unmeasured-card', { timeout: 20_000 });
  assert.equal(await page.locator('.unmeasured-card h2').innerText(), 'لم تُقيَّم هذه المحاولة');
  assert.match(await page.locator('.unmeasured-card').innerText(), /لا أستطيع تقييم القانون بعد/);
  assert.equal(await page.locator('.results-card').count(), 0);
  assert.equal(await page.locator('.fingering').count(), 0);
  assert.deepEqual(await storedAttempts(page), []);
  assert.deepEqual(problems, noProblems);
  await page.close();
});

test('a timed exercise counts in two bars with the local metronome before it listens', async () => {
  const { page, problems } = await ui.open('/index.html');
  await page.evaluate(() => {
    localStorage.clear();
    localStorage.setItem('ludara/v1', JSON.stringify({ settings: { instrumentId: 'oud' } }));
  });
  await page.reload();
  await page.locator('.nav-entry[data-nav="progress"]').click();
  await page.locator('[data-exercise="u0-e10-play-do-major-metronome"]').click();
  await page.waitForSelector('.play-exercise');
  await page.getByRole('button', { name: '🎙 ابدأ' }).click();
  await page.waitForSelector('.live-panel[data-live="countIn"] .beat-dot.lit');
  assert.equal(await page.locator('.count-in').innerText(), 'عدّة الدخول');
  assert.equal(await page.locator('.live-panel .beat-dot').count(), 4);
  await page.screenshot({ path: join(repoRoot, 'test-artifacts/play-count-in.png') });
  // Two bars of four at 60 beats a minute.
  await page.waitForSelector('.play-exercise[data-phase="listening"]', { timeout: 12_000 });
  assert.equal(await page.locator('.live-panel .beat-dots').getAttribute('aria-label'), 'البندول');
  await page.getByRole('button', { name: '■ إيقاف' }).click();
  await page.waitForSelector('.play-exercise[data-phase="graded"]');
  assert.match(await page.getByRole('status').innerText(), /^لم أسمع شيئاً في هذه المحاولة/);
  assert.deepEqual(problems, noProblems);
  await page.close();
});
