// The way through the screens in Chromium without the Core, at the window's opening size and at
// its smallest: every screen opens at its top with focus on its heading (the journey at the
// student's last place), a held key never finishes a lesson, slider arrows follow the thumb, the
// layout fits the window, and nothing to press lies under the tools dock.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { openShell, startUi } from './harness.mjs';

const SHOTS = '/tmp/nav-shots';
const SIZES = [
  { name: 'wide', width: 1200, height: 840 },
  { name: 'smallest', width: 900, height: 640 },
];

// A saved melody, opened for practice from the composing screen's list as a student opens it.
const SAVED_MELODY = {
  id: 'saved-1', createdAt: '2026-01-01T00:00:00.000Z', nameAr: 'لحن للتمرين', bpm: 90,
  notes: [120, 124, 128, 130, 134].map((q) => ({ q, beats: 1, rest: false, seconds: 0.5, edited: false, cents: 0, conf: 1 })),
};

// How to reach each screen from the journey: a sidebar entry, a lesson card, an exercise from
// the journey's practice set or from its lesson, or a saved melody from the composing screen.
const ROUTES = [
  { name: 'journey', nav: 'journey', heading: 'رحلة التعلّم' },
  { name: 'lesson', lesson: 'u0-l1-staff', heading: 'المدرج الموسيقي' },
  { name: 'flashcards', lesson: 'u0-l1-staff', exercise: 'u0-e1-staff-flashcards' },
  { name: 'staff writing', exercise: 'u0-e4-write-re-major' },
  { name: 'fingerboard quiz', exercise: 'u0-e7-fretboard-quiz' },
  { name: 'play', exercise: 'u0-e8-play-do-major' },
  { name: 'tuner', nav: 'tuner', heading: 'الدوزان' },
  { name: 'free play', nav: 'freeplay' },
  { name: 'compose', nav: 'compose' },
  { name: 'melody', nav: 'compose', melody: SAVED_MELODY.id, heading: SAVED_MELODY.nameAr },
  { name: 'rooms', nav: 'rooms' },
  { name: 'progress', nav: 'progress' },
  { name: 'settings', nav: 'settings', heading: 'الإعدادات' },
];

let ui;

before(async () => {
  ui = await startUi({ viewport: { width: SIZES[0].width, height: SIZES[0].height } });
  await mkdir(SHOTS, { recursive: true });
});

after(async () => {
  await ui?.close();
});

async function openAt(size) {
  const opened = await openShell(ui, { instrumentId: 'oud' });
  await opened.page.evaluate((melody) => {
    const store = JSON.parse(localStorage.getItem('ludara/v1'));
    localStorage.setItem('ludara/v1', JSON.stringify({ ...store, melodies: [melody] }));
  }, SAVED_MELODY);
  await opened.page.reload();
  await opened.page.waitForSelector('.sidebar');
  await opened.page.setViewportSize({ width: size.width, height: size.height });
  return opened;
}

async function go(page, route) {
  if (route.nav) {
    await page.locator(`[data-nav="${route.nav}"]`).click();
  } else {
    await page.locator('[data-nav="journey"]').click();
    if (route.lesson) await page.locator(`.lesson-card[data-lesson="${route.lesson}"]`).click();
    if (route.exercise) await page.locator(`.main-area button[data-exercise="${route.exercise}"]`).first().click();
  }
  if (route.melody) {
    await page.locator(`.saved-melody[data-melody="${route.melody}"] [data-action="practiseSaved"]`).click();
    await page.waitForSelector(`.melody-practice[data-melody="${route.melody}"] h1`);
  }
}

const scrollMainTo = (page, where) => page.locator('.main-area').evaluate((main, to) => {
  main.scrollTop = to === 'bottom' ? main.scrollHeight : to;
  return main.scrollTop;
}, where);

const mainScroll = (page) => page.locator('.main-area').evaluate((main) => main.scrollTop);

/** What has focus: the main area's heading, or a description of whatever else holds it. */
const focusedHeading = (page) => page.evaluate(() => {
  const active = document.activeElement;
  if (active && active === document.querySelector('.main-area h1')) return active.textContent;
  return `not the heading: <${active?.tagName.toLowerCase()} class="${active?.className ?? ''}">`;
});

test('every screen opens at its top with focus on its heading, the journey at the last place', async () => {
  for (const size of SIZES) {
    const { page, problems } = await openAt(size);
    for (const route of ROUTES.filter((r) => r.name !== 'journey')) {
      const trace = `${size.name} ${route.name}`;
      await go(page, { nav: 'journey' });
      assert.ok(await scrollMainTo(page, 'bottom') > 0, `${trace}: the journey scrolls`);
      await go(page, route);
      await page.waitForSelector('.main-area h1');
      assert.equal(await mainScroll(page), 0, `${trace}: opens at its top`);
      const heading = await page.locator('.main-area h1').innerText();
      if (route.heading) assert.equal(heading, route.heading, trace);
      assert.equal(await focusedHeading(page), heading, `${trace}: focus on the heading`);
      assert.ok(await page.locator('.main-area h1').isVisible(), trace);
    }

    await go(page, { nav: 'journey' });
    const place = await scrollMainTo(page, 300);
    await go(page, { nav: 'settings' });
    await go(page, { nav: 'journey' });
    assert.equal(await mainScroll(page), place, `${size.name}: back on the journey at the last place`);
    assert.equal(await focusedHeading(page), 'رحلة التعلّم', size.name);
    // Where the first lesson's card shows: the map of the units above it may push it out of view.
    const lesson = page.locator('.lesson-card[data-lesson="u0-l1-staff"]');
    await lesson.scrollIntoViewIfNeeded();
    const atLesson = await mainScroll(page);
    await lesson.click();
    await page.locator('.back-button').click();
    assert.equal(await mainScroll(page), atLesson, `${size.name}: back from a lesson at the last place`);
    assert.deepEqual(problems, { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] }, size.name);
    await page.close();
  }
});

test('a held Enter on "التالي" never finishes the lesson; a fresh press does', async () => {
  const { page } = await openAt(SIZES[0]);
  await go(page, { lesson: 'u0-l1-staff' });
  await page.locator('button.next').focus();
  // After the first, each keydown of a held key comes with `repeat` set.
  for (let i = 0; i < 12; i++) await page.keyboard.down('Enter');
  await page.keyboard.up('Enter');
  assert.equal(await page.locator('.card-count').innerText(), 'بطاقة ٤ / ٤', 'walked to the last card');
  const status = () => page.evaluate(() => JSON.parse(localStorage.getItem('ludara/v1')).lessons?.['u0-l1-staff']?.status);
  assert.notEqual(await status(), 'done', 'the held key did not finish the lesson');
  assert.equal(await page.evaluate(() => document.activeElement?.className), 'primary mark-done', 'focus stays on the button');
  await page.keyboard.press('Enter');
  assert.equal(await status(), 'done', 'a fresh press finishes it');
  await page.close();
});

test('arrow keys move a slider in the direction its thumb moves', async () => {
  const { page } = await openAt(SIZES[0]);
  await go(page, { nav: 'settings' });
  for (const name of ['refA4', 'metronomeBpm']) {
    const slider = page.locator(`input[name="${name}"]`);
    await slider.scrollIntoViewIfNeeded();
    const box = await slider.boundingBox();
    const valueAt = async (x) => {
      await page.mouse.click(x, box.y + box.height / 2);
      return Number(await slider.inputValue());
    };
    // Where the thumb goes for a higher value, found by pointing at both ends.
    const higherToLeft = (await valueAt(box.x + 4)) > (await valueAt(box.x + box.width - 4));
    await valueAt(box.x + box.width / 2);
    const cases = [
      ['ArrowLeft', higherToLeft ? 1 : -1],
      ['ArrowRight', higherToLeft ? -1 : 1],
      ['ArrowUp', 1],
      ['ArrowDown', -1],
    ];
    for (const [key, change] of cases) {
      const before = Number(await slider.inputValue());
      await slider.focus();
      await page.keyboard.press(key);
      assert.equal(Number(await slider.inputValue()) - before, change, `${name} ${key}`);
      const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('ludara/v1'))).settings[name];
      assert.equal(stored, before + change, `${name} ${key} stored`);
    }
  }
  await page.close();
});

test('the wide layout at the opening size, the narrow one at the smallest window', async () => {
  const cases = [
    [SIZES[0], { beside: true, brand: true }],
    [SIZES[1], { beside: false, brand: false }],
  ];
  for (const [size, expected] of cases) {
    const { page } = await openAt(size);
    await page.waitForFunction(() => document.fonts.status === 'loaded');
    const sidebar = await page.locator('.sidebar').boundingBox();
    const main = await page.locator('.main-area').boundingBox();
    assert.equal(sidebar.x > main.x && Math.abs(sidebar.y - main.y) < 1, expected.beside, `${size.name}: sidebar beside the screen`);
    if (!expected.beside) assert.ok(sidebar.y + sidebar.height <= main.y + 1, `${size.name}: the bar above the screen`);
    assert.equal(await page.locator('.brand').isVisible(), expected.brand, `${size.name}: brand`);
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.equal(overflow, 0, `${size.name}: nothing wider than the window`);
    for (const route of [{ nav: 'journey' }, { lesson: 'u0-l1-staff' }, { nav: 'settings' }, { exercise: 'u0-e4-write-re-major' }]) {
      await go(page, route);
      await page.waitForTimeout(150);
      const label = route.nav ?? route.lesson ?? route.exercise;
      await page.screenshot({ path: `${SHOTS}/${size.width}x${size.height}-${label}.png` });
    }
    await page.close();
  }
});

/** Controls of the screen that show, in part, inside the given box. */
const controlsUnder = (page, boxSelector) => page.evaluate((selector) => {
  const cover = document.querySelector(selector).getBoundingClientRect();
  const main = document.querySelector('.main-area').getBoundingClientRect();
  const overlap = (a, b) => ({
    left: Math.max(a.left, b.left), right: Math.min(a.right, b.right),
    top: Math.max(a.top, b.top), bottom: Math.min(a.bottom, b.bottom),
  });
  const controls = document.querySelectorAll('.main-area :is(button, input, select, textarea, a[href], [role="button"], [tabindex]:not([tabindex="-1"]))');
  return [...controls].flatMap((control) => {
    const rect = control.getBoundingClientRect();
    if (rect.width === 0 || rect.height === 0) return [];
    const shown = overlap(overlap(rect, main), cover);
    if (shown.right - shown.left < 1 || shown.bottom - shown.top < 1) return [];
    return [`${control.tagName.toLowerCase()} "${(control.textContent || control.getAttribute('aria-label') || '').trim().slice(0, 30)}"`];
  });
}, boxSelector);

test('nothing to press lies under the tools button or the open tools panel', async () => {
  for (const size of SIZES) {
    const { page } = await openAt(size);
    for (const route of ROUTES) {
      await go(page, route);
      await page.waitForSelector('.main-area h1');
      for (const place of [0, 'bottom']) {
        await scrollMainTo(page, place);
        const trace = `${size.name} ${route.name} scrolled to ${place}`;
        assert.deepEqual(await controlsUnder(page, '.tools-button'), [], `${trace}: under the tools button`);
        await page.locator('.tools-button').click();
        assert.deepEqual(await controlsUnder(page, '.tools-panel'), [], `${trace}: under the tools panel`);
        await page.locator('.tools-panel').getByRole('button', { name: 'أغلق' }).click();
      }
    }
    await page.close();
  }
});

/** Whether the element lies wholly inside the visible part of the main area, clear of the tools button. */
const wholeInView = (locator) => locator.evaluate((element) => {
  const rect = element.getBoundingClientRect();
  const main = document.querySelector('.main-area').getBoundingClientRect();
  const tools = document.querySelector('.tools-button').getBoundingClientRect();
  const inside = rect.top >= main.top && rect.bottom <= Math.min(main.bottom, window.innerHeight)
    && rect.left >= main.left && rect.right <= main.right;
  const underTools = rect.left < tools.right && rect.right > tools.left && rect.top < tools.bottom && rect.bottom > tools.top;
  return inside && !underTools && rect.height > 0;
});

test('the start button of every practice screen shows without scrolling', async () => {
  const screens = [
    { name: 'play', route: { exercise: 'u0-e8-play-do-major' } },
    { name: 'tuner', route: { nav: 'tuner' } },
    { name: 'free play', route: { nav: 'freeplay' } },
  ];
  for (const size of SIZES) {
    const { page } = await openAt(size);
    for (const screen of screens) {
      await go(page, screen.route);
      const start = page.locator('.main-area').getByRole('button', { name: '🎙 ابدأ' });
      await start.waitFor();
      assert.ok(await wholeInView(start), `${size.name} ${screen.name}`);
      await page.screenshot({ path: `${SHOTS}/${size.width}x${size.height}-start-${screen.name.replace(' ', '-')}.png` });
    }
    await page.close();
  }
});

test('after a take its results come into view, and after a quiz answer the way on', async () => {
  for (const size of SIZES) {
    const { page } = await openAt(size);
    await go(page, { exercise: 'u0-e8-play-do-major' });
    await page.getByRole('button', { name: 'جرّب بدون عود — عزف نظيف' }).click();
    await page.waitForSelector('.results-card', { timeout: 20_000 });
    await page.waitForTimeout(100);
    assert.ok(await wholeInView(page.locator('.results-card .headline')), `${size.name}: the headline`);
    assert.ok(await wholeInView(page.locator('.results-card .score-number')), `${size.name}: the score`);
    await page.screenshot({ path: `${SHOTS}/${size.width}x${size.height}-play-graded.png` });

    await go(page, { exercise: 'u0-e7-fretboard-quiz' });
    await page.getByRole('button', { name: 'لا دستان ٣', exact: true }).click();
    const next = page.locator('.main-area').getByRole('button', { name: 'التالي ←' });
    await next.waitFor();
    assert.ok(await wholeInView(next), `${size.name}: the quiz's next button`);
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'التالي ←', `${size.name}: focus on it`);
    await page.screenshot({ path: `${SHOTS}/${size.width}x${size.height}-quiz-answered.png` });
    await page.close();
  }
});

test('the journey points to where to continue and numbers the lessons it shows without a gap', async () => {
  const cases = [
    ['oud', 'u0-l8-rhythm', 'الوحدة ١، الدرس ٨'],
    ['qanun', 'u0-l6q-course-map', 'الوحدة ١، الدرس ٦'],
    ['qanun', 'u0-l8-rhythm', 'الوحدة ١، الدرس ٧'],
    ['voice', 'u0-l7s-voice-sikah', 'الوحدة ١، الدرس ٧'],
  ];
  for (const [instrumentId, lesson, label] of cases) {
    const { page } = await openShell(ui, { instrumentId });
    assert.equal(await page.locator(`.lesson-card[data-lesson="${lesson}"] .lesson-card-head .muted`).innerText(), label, `${instrumentId} ${lesson}`);
    const labels = await page.locator('[data-unit="unit0"] .lesson-card .lesson-card-head .muted').allInnerTexts();
    assert.deepEqual(labels, labels.map((_, i) => `الوحدة ١، الدرس ${(i + 1).toLocaleString('ar-EG')}`), `${instrumentId}: one after another`);
    const next = await page.locator('[data-unit="unit1"] .lesson-card .lesson-card-head .muted').first().innerText();
    assert.equal(next, 'الوحدة ٢، الدرس ١', `${instrumentId}: the next unit counts from one again`);
    await page.close();
  }

  const { page } = await openAt(SIZES[0]);
  const pointer = page.locator('.journey-screen .next-step');
  assert.equal(await pointer.getAttribute('data-step'), 'u0-l1-staff', 'nothing done yet: the first lesson');
  assert.equal(await pointer.locator('h2').innerText(), 'تابع من حيث وصلت');
  assert.ok(await wholeInView(pointer.locator('button')), 'the pointer shows on opening the journey');
  await pointer.locator('button').click();
  assert.equal(await page.locator('.main-area h1').innerText(), 'المدرج الموسيقي');
  for (let i = 0; i < 3; i++) await page.locator('button.next').click();
  await page.locator('button.mark-done').click();
  assert.equal(await pointer.getAttribute('data-step'), 'u0-e1-staff-flashcards', 'the lesson done: its exercise');
  await page.close();
});

test('a finished exercise offers the next step of the journey', async () => {
  const { page } = await openAt(SIZES[1]);
  await go(page, { exercise: 'u0-e7-fretboard-quiz' });
  const nextStep = page.locator('.exercise-frame .next-step');
  assert.equal(await nextStep.count(), 0, 'nothing before an attempt');
  // One round of ten taps, each on the open course of the top string: an attempt is stored.
  for (let i = 0; i < 10; i++) {
    await page.getByRole('button', { name: 'فا دستان ٠', exact: true }).click();
    if (i < 9) await page.locator('.main-area').getByRole('button', { name: 'التالي ←' }).click();
  }
  // Always the same answer fails the round: a failed exercise is itself the way on, so nothing
  // points away from it.
  await page.waitForFunction(async () => {
    const { progressStore } = await import('/practice/store/progressStore.ts');
    return progressStore.bestScore('u0-e7-fretboard-quiz') !== undefined;
  });
  await page.waitForTimeout(300);
  assert.equal(await nextStep.count(), 0, 'no next step after a failed round');
  // Once passed, the lesson that holds the quiz is still not done, so the journey's next lesson is
  // still shut: the way on is where the student should continue.
  await page.evaluate(async () => {
    const { progressStore } = await import('/practice/store/progressStore.ts');
    progressStore.addAttempt({ exerciseId: 'u0-e7-fretboard-quiz', startedAt: new Date().toISOString(),
      score: 100, passed: true, verdicts: [] });
  });
  await go(page, { exercise: 'u0-e7-fretboard-quiz' });
  for (let i = 0; i < 10; i++) {
    await page.getByRole('button', { name: 'فا دستان ٠', exact: true }).click();
    if (i < 9) await page.locator('.main-area').getByRole('button', { name: 'التالي ←' }).click();
  }
  await nextStep.waitFor();
  assert.equal(await nextStep.locator('h2').innerText(), 'خطوتك التالية');
  assert.equal(await nextStep.getAttribute('data-step'), 'u0-l1-staff');
  await nextStep.locator('button').click();
  assert.equal(await page.locator('.main-area h1').innerText(), 'المدرج الموسيقي');
  await page.close();
});
