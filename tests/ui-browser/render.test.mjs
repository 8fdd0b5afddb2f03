// What the student reads, measured in Chromium: quarter-tone signs as tall as the sharp and the
// flat beside them, the oud's staff written an octave up under the treble clef with an 8 below,
// and staff names that stay readable in a narrow window.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { PNG } from 'pngjs';
import { openShell as openShellOf, startUi } from './harness.mjs';

let ui;

before(async () => {
  ui = await startUi({ viewport: { width: 1200, height: 840 } });
});

after(async () => {
  await ui?.close();
});

const noProblems = { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] };

/** A fresh shell with the given settings, at the given window size, its faces loaded. */
async function openShell(settings, viewport = { width: 1200, height: 840 }) {
  const opened = await openShellOf(ui, settings);
  await opened.page.setViewportSize(viewport);
  await opened.page.waitForFunction(() => document.fonts.status === 'loaded');
  return opened;
}

async function openExercise(page, exerciseId) {
  await page.locator(`.practice-item[data-exercise="${exerciseId}"]`).click();
  await page.waitForSelector(`.exercise-frame[data-exercise="${exerciseId}"]`);
}

/** Height in pixels of the light ink (the button's text) inside a button's picture. */
async function inkHeight(locator) {
  const png = PNG.sync.read(await locator.screenshot());
  const inset = 4; // clear of the border and its rounded corners
  let top = Infinity;
  let bottom = -Infinity;
  for (let y = inset; y < png.height - inset; y++) {
    for (let x = inset; x < png.width - inset; x++) {
      const i = (y * png.width + x) * 4;
      if ((png.data[i] + png.data[i + 1] + png.data[i + 2]) / 3 > 120) {
        top = Math.min(top, y);
        bottom = Math.max(bottom, y);
      }
    }
  }
  assert.ok(bottom >= top, 'the sign was drawn');
  return bottom - top + 1;
}

test('quarter-tone signs in the accidental palette are as tall as the sharp and the flat', async () => {
  const { page, problems } = await openShell({ instrumentId: 'oud' });
  await openExercise(page, 'u0-e4-write-re-major');
  const palette = page.locator('[data-palette="accidental"]');
  // The signs' font is fetched when they are first laid out: measure once it has come.
  await palette.evaluate((element) => element.getBoundingClientRect());
  await page.waitForFunction(() => document.fonts.status === 'loaded');
  const cases = [['نصف دييز', 'دييز'], ['نصف بيمول', 'بيمول']];
  for (const [quarter, whole] of cases) {
    const sign = await inkHeight(palette.getByRole('button', { name: quarter, exact: true }));
    const sibling = await inkHeight(palette.getByRole('button', { name: whole, exact: true }));
    assert.ok(Math.abs(sign - sibling) <= 0.2 * sibling, `${quarter} is ${sign} px tall beside ${whole} at ${sibling} px`);
  }
  assert.deepEqual(problems, noProblems);
  await page.close();
});

/** The engraved staff of the open exercise: the clef's glyphs, the stave's lines and each note's head and ledger lines. */
function engraving(page) {
  return page.$eval('.staff-card svg', (svg) => {
    const lineYs = [...svg.querySelectorAll('.vf-stave path')].map((p) => p.getBBox().y);
    return {
      clef: [...svg.querySelector('.vf-clef').textContent].map((c) => c.codePointAt(0)),
      lineYs,
      notes: [...svg.querySelectorAll(':scope > .vf-stavenote')].map((note) => ({
        headY: Number(note.querySelector('.vf-notehead text').getAttribute('y')),
        ledgers: [...note.querySelectorAll(':scope > path')].map((p) => p.getBBox().y),
      })),
    };
  });
}

const gClef = 0xe050;
const gClef8vb = 0xe052;

test('the oud writes its C-major scale from C3 an octave up, under the treble clef with an 8 below', async () => {
  const cases = [
    // The oud's scale sounds from C3 and is written from the C on the first ledger line below.
    { instrument: 'oud', exercise: 'u0-e8-play-do-major', clef: gClef8vb },
    { instrument: 'oud6', exercise: 'u0-e8-play-do-major', clef: gClef8vb },
    // The violin's sounds from C4, written where it sounds, on the same ledger line.
    { instrument: 'violin', exercise: 'u0-e8v-play-do-major', clef: gClef },
  ];
  for (const { instrument, exercise, clef } of cases) {
    const { page, problems } = await openShell({ instrumentId: instrument });
    await openExercise(page, exercise);
    await page.waitForSelector('.staff-card svg .vf-stavenote');
    const drawn = await engraving(page);
    assert.deepEqual(drawn.clef, [clef], instrument);
    const bottomLine = Math.max(...drawn.lineYs);
    const spacing = (bottomLine - Math.min(...drawn.lineYs)) / 4;
    const first = drawn.notes[0];
    assert.ok(Math.abs(first.headY - (bottomLine + spacing)) < 1, `${instrument}: C at ${first.headY}, ledger line at ${bottomLine + spacing}`);
    assert.equal(first.ledgers.length, 1, `${instrument}: the first C has one ledger line`);
    assert.equal(drawn.notes[1].ledgers.length, 0, `${instrument}: D hangs under the staff`);
    assert.deepEqual(problems, noProblems);
    await page.close();
  }
});

test('in a 900 px window the staff\'s note names stay at least 11 px, and a staff too long scrolls', async () => {
  for (const viewport of [{ width: 900, height: 640 }, { width: 1200, height: 840 }]) {
    const { page, problems } = await openShell({ instrumentId: 'oud' }, viewport);
    await openExercise(page, 'u0-e8-play-do-major');
    await page.waitForSelector('.staff-card .staff-overlay text');
    const sizes = await page.$eval('.staff-card svg', (svg) => {
      const scale = svg.getBoundingClientRect().width / Number(svg.getAttribute('width'));
      const figure = svg.closest('figure');
      return {
        // The names' row is drawn at 12.5 px before scaling; degrees and arcs have their own sizes.
        names: [...svg.querySelectorAll('.staff-overlay text')].filter((t) => t.getAttribute('font-size') === '12.5px')
          .map((t) => 12.5 * scale),
        scrolls: figure.scrollWidth > figure.clientWidth,
        fits: svg.getBoundingClientRect().width <= figure.clientWidth + 0.5,
      };
    });
    assert.equal(sizes.names.length, 8, `${viewport.width} px: eight names`);
    const smallest = Math.min(...sizes.names);
    assert.ok(smallest >= 11 - 0.01, `${viewport.width} px: names of ${smallest.toFixed(1)} px`);
    assert.ok(sizes.fits || sizes.scrolls, `${viewport.width} px: what does not fit scrolls`);
    assert.deepEqual(problems, noProblems);
    await page.close();
  }
});

/** Opens a lesson with every lesson before it on the journey done. */
async function openLesson(page, lessonId) {
  await page.evaluate((id) => {
    const ids = [...document.querySelectorAll('[data-lesson]')].map((b) => b.dataset.lesson);
    const store = JSON.parse(localStorage.getItem('ludara/v1'));
    const done = { status: 'done', completedAt: '2026-01-01T00:00:00.000Z' };
    store.lessons = Object.fromEntries(ids.slice(0, ids.indexOf(id)).map((before) => [before, done]));
    localStorage.setItem('ludara/v1', JSON.stringify(store));
  }, lessonId);
  await page.reload();
  await page.locator(`[data-lesson="${lessonId}"]`).click();
  await page.waitForSelector('.lesson-screen');
}

test('the tuner\'s strings read in Arabic, with only note names and Hz in Latin letters', async () => {
  const { page, problems } = await openShell({ instrumentId: 'oud' });
  await page.locator('[data-nav="tuner"]').click();
  const text = await page.locator('[data-card="strings"]').innerText();
  const words = (text.match(/[A-Za-z]+/g) ?? []).filter((w) => !/^[A-G]$/.test(w) && w !== 'Hz');
  assert.deepEqual(words, []);
  assert.deepEqual(problems, noProblems);
  await page.close();
});

test('the lessons written for this application say a teacher is still to review them, and only those', async () => {
  const draft = 'كُتب لهذا التطبيق، ولم يُؤخذ من درس — يُراجع مع الأستاذ';
  const lessons = [
    ['voice', 'u0-l7s-voice-sikah', draft], ['voice', 'u0-l6s-voice-range', draft], ['qanun', 'u0-l6q-course-map', draft],
    ['violin', 'u0-l6v-violin-strings', draft], ['violin', 'u0-l7v-violin-first-play', draft],
    ['oud', 'u0-l7-first-play', null], ['violin', 'u0-l3-intervals', null],
  ];
  for (const [instrument, lesson, notice] of lessons) {
    const { page, problems } = await openShell({ instrumentId: instrument });
    await openLesson(page, lesson);
    const shown = await page.locator('.draft-notice').allInnerTexts();
    assert.deepEqual(shown, notice === null ? [] : [notice], lesson);
    assert.deepEqual(problems, noProblems);
    await page.close();
  }
});

test('every number on a screen follows the numerals setting', async () => {
  const screens = [
    // The journey's own numbers: lesson numbers and counts (lesson prose keeps its digits as written).
    ['the journey', async () => undefined, '.lesson-card-head, .badge'],
    ['the play exercise', (page) => openExercise(page, 'u0-e8-play-do-major'), '.main-area'],
    ['the tuner', (page) => page.locator('[data-nav="tuner"]').click(), '[data-card="strings"]'],
    ['the fingerboard quiz', (page) => openExercise(page, 'u0-e7-fretboard-quiz'), '.main-area'],
    // The violin's board, with its first-position line under the fingers.
    ['free play on the violin', async (page) => {
      await page.locator('[data-nav="freeplay"]').click();
      await page.waitForSelector('.position-band text');
    }, '.main-area', 'violin'],
    // A staff with the intervals between its notes drawn as arcs.
    ['a lesson\'s staff with interval arcs', async (page) => {
      await openLesson(page, 'u0-l4-major-scale');
      await page.locator('button.next').click();
      await page.waitForSelector('.staff-arc');
    }, '.lesson-card-body'],
  ];
  for (const [digits, foreign] of [['arabic', /[0-9]/], ['western', /[\u0660-\u0669]/]]) {
    for (const [name, open, where, instrumentId = 'oud'] of screens) {
      const { page, problems } = await openShell({ instrumentId, digits });
      await open(page);
      await page.waitForTimeout(300);
      // Note names such as C3 and G3 keep their Latin octave digit as they are written, and the
      // oud's dastāns their Latin numbers, as oud books write them.
      // The dastāns are read, then taken out of the page before the rest is read.
      const { text, dastans } = await page.$$eval(where, (els) => {
        const isDastan = (t) => t.matches('.board-head') && !t.closest('svg').querySelector('.position-band');
        const heads = els.flatMap((el) => [...el.querySelectorAll('svg text')]).filter(isDastan);
        const dastanTexts = heads.map((t) => t.textContent).join(' ');
        heads.forEach((t) => t.remove());
        const svgTexts = els.flatMap((el) => [...el.querySelectorAll('svg text')]).map((t) => t.textContent);
        return { text: [...els.map((el) => el.innerText), ...svgTexts].join('\n'), dastans: dastanTexts };
      });
      assert.doesNotMatch(dastans, /[\u0660-\u0669]/, `${name}: dastāns in Latin digits`);
      const numbers = text.replace(/[A-G](?:[#b\u266F\u266D\u{1D12A}-\u{1D133}]*)-?\d/gu, '');
      assert.doesNotMatch(numbers, foreign, `${name} in ${digits} numerals: ${numbers.match(foreign)?.[0]}`);
      assert.deepEqual(problems, noProblems);
      await page.close();
    }
  }
});
