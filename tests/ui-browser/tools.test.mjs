// The practice tools in Chromium without the Core: the tuner, free play and the voice-range card
// for each instrument as its support flags say, with pitch frames handed to the page's own audio
// bridge; the quiz, writing and flashcard exercises storing attempts that the progress screen shows.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { openShell as openShellOf, repoRoot, startUi } from './harness.mjs';

let ui;
const artifacts = join(repoRoot, 'test-artifacts');

before(async () => {
  ui = await startUi({ viewport: { width: 1200, height: 900 } });
  await mkdir(artifacts, { recursive: true });
});

after(async () => {
  await ui?.close();
});

const openShell = (settings) => openShellOf(ui, settings);

const noProblems = { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] };

const heading = (page) => page.locator('.main-area h1').innerText();
const nav = (page, name) => page.locator(`[data-nav="${name}"]`);

/** Hands pitch frames to the page's bridge, as the Core's events would arrive. */
async function emitFrames(page, frames) {
  await page.evaluate(async (list) => {
    const bridge = await import('/practice/audio/bridge.ts');
    for (const frame of list) bridge.emitLocal('audio://pitch-frame', frame);
  }, frames);
}
const voiced = (f0, conf = 0.95, t = 0) => ({ t, f0, conf, rms: 0.2 });
// A readout names another note only after a few frames on it; one frame may be a stray.
const settled = (f0) => Array.from({ length: 3 }, () => voiced(f0));
const silentAt = (t) => ({ t, f0: null, conf: 0, rms: 0 });
const hzOf = (qIndex, refA4 = 440) => refA4 * 2 ** ((qIndex - 138) / 24);

async function screenshot(page, name, options = {}) {
  await page.waitForFunction(() => document.fonts.status === 'loaded');
  await page.screenshot({ path: join(artifacts, name), fullPage: true, ...options });
}

test('each tool opens for each instrument as its support says', async () => {
  const cases = [
    ['oud', { tuner: true, freeplay: true }],
    ['violin', { tuner: true, freeplay: true }],
    ['qanun', { tuner: false, freeplay: false }],
    ['voice', { tuner: false, freeplay: true }],
  ];
  for (const [instrument, open] of cases) {
    const { page, problems } = await openShell({ instrumentId: instrument });
    for (const screen of ['tuner', 'freeplay']) {
      await nav(page, screen).click();
      const unavailable = page.locator('[data-card="unavailable"]');
      assert.equal(await unavailable.count(), open[screen] ? 0 : 1, `${instrument} ${screen}`);
      assert.equal(await heading(page), screen === 'tuner' ? 'الدوزان' : 'عزف حر');
      if (!open[screen]) {
        const name = screen === 'tuner' ? 'الدوزان' : 'عزف حر';
        const theName = instrument === 'qanun' ? 'القانون' : 'الغناء';
        assert.equal(await unavailable.locator('.notice').innerText(), `${name} غير متاح مع ${theName} بعد.`);
        assert.equal(await unavailable.getByText('أرقام الكشف لهذه الآلة لم تُقَس بعد', { exact: false }).count(), 1);
        if (instrument === 'voice') {
          assert.equal(await unavailable.getByText('الدوزان يحتاج أوتاراً مفتوحة، والصوت لا يُدوزَن — يُدرَّب.').count(), 1);
        }
        await screenshot(page, `tools-${screen}-${instrument}.png`);
        await unavailable.getByRole('button', { name: 'اختر آلة أخرى' }).click();
        assert.equal(await heading(page), 'الإعدادات');
      }
    }
    await nav(page, 'settings').click();
    assert.equal(await page.locator('[data-card="voiceRange"]').count(), instrument === 'voice' ? 1 : 0, `${instrument} voice range`);
    await nav(page, 'progress').click();
    assert.equal(await heading(page), 'تقدّمي');
    assert.deepEqual(problems, noProblems, instrument);
    await page.close();
  }
});

test('the tuner reads sīkāh automatically and a chosen course against its open note', async () => {
  const { page, problems } = await openShell({ digits: 'western' });
  await nav(page, 'tuner').click();
  assert.ok(await page.getByText('الدوزان يحتاج الميكروفون — متاح في تطبيق سطح المكتب').isVisible());
  const card = page.locator('[data-card="reading"]');
  assert.equal(await card.locator('.note-big').innerText(), '—');
  const courseButtons = page.locator('[data-card="strings"] [data-course]');
  assert.equal(await courseButtons.count(), 5);
  assert.match(await courseButtons.nth(4).innerText(), /دو\s+\u2066?C4\u2069?، 261\.6 Hz/);

  await page.getByRole('button', { name: '🎙 ابدأ' }).click();
  await emitFrames(page, [voiced(320.24)]);
  await page.waitForFunction(() => document.querySelector('.note-big')?.textContent === 'مي');
  assert.equal((await card.locator('.note-glyph').innerText()).trim(), '\u{1D133}');
  assert.equal(await card.locator('.eastern-name').innerText(), 'سيكاه');
  // Every number in the Latin digits chosen. 320.24 Hz lies a few thousandths of a cent under
  // sīkāh; a rounded zero carries no sign, which would flip from frame to frame on a steady tone.
  assert.equal(await card.locator('.reading-line').innerText(), '0 سنت، مضبوط');
  assert.equal(await card.locator('.frequency').innerText(), '320.2 Hz — مي نصف بيمول — سيكاه — E\u{1D133}4');
  assert.equal(await card.getByRole('meter', { name: 'انحراف النغمة بالسنت' }).getAttribute('aria-valuenow'), '0');
  await screenshot(page, 'tools-tuner-sikah.png');

  await courseButtons.nth(4).click();
  await emitFrames(page, settled(264));
  // The chosen course alone re-reads the last frame (sīkāh, far above C), so wait for 264 Hz itself.
  await page.waitForFunction(() => document.querySelector('.reading-line')?.textContent.startsWith('+16 '));
  assert.equal(await card.locator('.reading-line').innerText(), '+16 سنت، مرتفع — أرخِ الوتر');
  assert.equal(await card.locator('.note-big').innerText(), 'دو');
  assert.ok(await page.getByRole('button', { name: '🔊 أسمعني النغمة' }).isVisible());
  await emitFrames(page, [voiced(262.8)]);
  await page.waitForFunction(() => document.querySelector('.reading-line')?.textContent.includes('مضبوط'));
  assert.equal(await card.locator('.reading-line').innerText(), '+8 سنت، مضبوط');
  await emitFrames(page, [silentAt(0.6)]);
  await page.waitForFunction(() => document.querySelector('.note-big')?.textContent === '—');
  assert.equal(await card.locator('.reading-line').innerText(), 'بانتظار الصوت…');
  await page.getByRole('button', { name: '■ إيقاف' }).click();
  assert.ok(await page.getByRole('button', { name: '🎙 ابدأ' }).isVisible());

  await page.evaluate(() => {
    const store = JSON.parse(localStorage.getItem('ludara/v1'));
    store.settings.tuningId = 'arabic6';
    localStorage.setItem('ludara/v1', JSON.stringify(store));
  });
  await page.reload();
  await nav(page, 'tuner').click();
  assert.equal(await courseButtons.count(), 6);
  assert.match(await courseButtons.nth(0).innerText(), /دو الغليظ\s+\u2066?C2\u2069?، 65\.4 Hz/);
  assert.deepEqual(problems, noProblems);
  await page.close();
});

test('free play names the note and marks its place on the drawing of the instrument', async () => {
  const cases = [
    ['oud', 114, 'لا — حسيني — A3', 'وتر صول — دستان ٢', '.oud-drawing'],
    ['violin', 138, 'لا — حسيني — A4', 'وتر ري — الإصبع ٤ — الموضع الأول', '.instrument-drawing'],
    ['voice', 120, 'دو — راست — C4', null, null],
  ];
  for (const [instrument, qIndex, label, place, drawing] of cases) {
    const { page, problems } = await openShell({ instrumentId: instrument, tuningId: 'arabic6' });
    await nav(page, 'freeplay').click();
    assert.ok(await page.getByText('الصوت — الاستماع متاح في تطبيق سطح المكتب').isVisible());
    assert.equal(await page.locator('.silence').innerText(), 'شغّل الميكروفون لتبدأ');
    await page.getByRole('button', { name: '🎙 ابدأ' }).click();
    assert.equal(await page.locator('.silence').innerText(), 'لا أسمع شيئاً بعد');
    await emitFrames(page, [voiced(hzOf(qIndex) * 2 ** (-12 / 1200))]);
    await page.waitForSelector('.freeplay-note');
    assert.equal(await page.locator('.freeplay-note').innerText(), label);
    assert.match(await page.locator('.reading-line').innerText(), /^−١٢ سنت، المنطقة: /);
    if (place) {
      assert.equal(await page.locator('.place-text').innerText(), place);
      assert.equal(await page.locator(`${drawing} .place-mark`).count(), 1);
    } else {
      assert.equal(await page.locator('.place-text').count(), 0);
      assert.equal(await page.locator('[data-card="board"]').count(), 0);
    }
    await screenshot(page, `tools-freeplay-${instrument}.png`);
    // The six-course tuning chosen: the drawing has the tuner's six courses, E2 lies on the
    // sixth, and only a note below it has no place and no mark.
    if (instrument === 'oud') {
      const rows = await page.locator('.oud-drawing').evaluate((svg) => svg.textContent);
      assert.ok(rows.includes('دو الغليظ'), 'the sixth course is drawn');
      await emitFrames(page, settled(hzOf(80)));
      await page.waitForFunction(() => document.querySelector('.freeplay-note')?.textContent.includes('E2'));
      assert.equal(await page.locator('.place-text').innerText(), 'وتر دو الغليظ — دستان ٤');
      assert.equal(await page.locator('.oud-drawing .place-mark').count(), 1);
      await emitFrames(page, settled(hzOf(70)));
      await page.waitForFunction(() => document.querySelector('.freeplay-note')?.textContent.includes('1'));
      assert.equal(await page.locator('.place-text').count(), 0);
      assert.equal(await page.locator('.oud-drawing .place-mark').count(), 0);
    }
    // Listening in free play counts as practice, and stops counting with the button.
    await page.waitForTimeout(1100);
    await page.getByRole('button', { name: '■ إيقاف' }).click();
    const sessions = await page.evaluate(() => JSON.parse(localStorage.getItem('ludara/v1')).sessions);
    assert.equal(sessions.length, 1, instrument);
    assert.ok(sessions[0].seconds >= 1, instrument);
    assert.deepEqual(problems, noProblems, instrument);
    await page.close();
  }
});

/** One held note on the voice-range card: start, about 2.2 s of frames, then record it. */
async function holdNote(page, qIndex, { seconds = 2.2, spreadCents = 0 } = {}) {
  await page.locator('[data-card="voiceRange"] button').click();
  const frames = Array.from({ length: 30 }, (_, i) => voiced(hzOf(qIndex) * 2 ** (((i % 2) - 0.5) * spreadCents / 1200)));
  await emitFrames(page, frames);
  await page.waitForTimeout(seconds * 1000);
  await page.getByRole('button', { name: 'حسناً، سجّل هذه النغمة' }).click();
}

test('the voice-range card measures a low and a high note and refuses unsteady or short ones', async () => {
  const { page, problems } = await openShell({ instrumentId: 'voice' });
  await nav(page, 'settings').click();
  const card = page.locator('[data-card="voiceRange"]');
  assert.ok(await card.getByText('لم يُقَس مداك بعد. تمارين الغناء ستعرض عليك القياس قبل أن تبدأ.').isVisible());
  assert.ok(await card.getByText('القياس يحتاج الميكروفون — متاح في تطبيق سطح المكتب').isVisible());

  await card.getByRole('button', { name: 'ابدأ القياس' }).click();
  assert.ok(await card.getByText('غنِّ أدنى نغمة مريحة، واحبسها').isVisible());
  await page.getByRole('button', { name: 'حسناً، سجّل هذه النغمة' }).click();
  assert.equal(await card.getByRole('alert').innerText(), 'لم أسمع نغمة ثابتة طويلة بما يكفي — احبس النغمة ثانيتين على الأقل.');

  await holdNote(page, 110, { spreadCents: 60 });
  assert.equal(await card.getByRole('alert').innerText(), 'النغمة لم تثبت — جرّب مرة أخرى بنفس واحد.');
  await holdNote(page, 110);
  assert.equal(await card.getByRole('alert').count(), 0);
  await card.getByRole('button', { name: 'ابدأ القياس' }).click();
  assert.ok(await card.getByText('الآن أعلى نغمة مريحة، واحبسها').isVisible());
  await emitFrames(page, [voiced(hzOf(110))]);
  await page.waitForFunction(() => document.querySelector('.live-note')?.textContent !== '…');
  await screenshot(page, 'tools-voice-range-measuring.png');
  await page.getByRole('button', { name: 'حسناً، سجّل هذه النغمة' }).click();
  await holdNote(page, 110);
  assert.equal(await card.getByRole('alert').innerText(), 'النغمة العليا ليست أعلى من الدنيا — أعد المحاولة.');
  await holdNote(page, 152);
  assert.equal(await card.locator('.voice-range').innerText(), '✓ مداك المقيس: من صول — نوا — G3 إلى مي — بوسليك — E5');
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('ludara/v1')).settings.voiceRange);
  assert.deepEqual(stored, { low: 110, high: 152, refA4: 440 });
  await screenshot(page, 'tools-voice-range.png');
  assert.deepEqual(problems, noProblems);
  await page.close();
});

test('live readouts hold the note through short gaps and never name a stray frame', async () => {
  const screens = [
    { name: 'tuner', open: (page) => nav(page, 'tuner').click(), note: '.note-big', cleared: '—' },
    { name: 'free play', open: (page) => nav(page, 'freeplay').click(), note: '.freeplay-note, .silence', cleared: 'لا أسمع شيئاً بعد' },
    { name: 'play', open: (page) => openExercise(page, 'u0-e8-play-do-major'), note: '.live-heard', cleared: 'أستمع إليك…' },
  ];
  const frameRun = (from, to, f0) => Array.from({ length: Math.round((to - from) / 0.01) }, (_, i) => (
    f0 === null ? silentAt(from + i * 0.01) : voiced(f0, 0.95, from + i * 0.01)));
  for (const screen of screens) {
    const { page, problems } = await openShell();
    await screen.open(page);
    await page.getByRole('button', { name: '🎙 ابدأ' }).click();
    const shown = async () => {
      await page.waitForTimeout(250);
      return page.locator(screen.note).first().innerText();
    };
    await emitFrames(page, frameRun(1, 1.3, hzOf(114)));
    const a3 = await shown();
    assert.notEqual(a3, screen.cleared, `${screen.name}: a note shows`);
    // A frame on B3 as the next attack begins, then a quarter second of silence.
    await emitFrames(page, [voiced(hzOf(118), 0.95, 1.3), ...frameRun(1.31, 1.6, null)]);
    assert.equal(await shown(), a3, `${screen.name}: held through the stray frame and the gap`);
    await emitFrames(page, frameRun(1.6, 1.9, hzOf(118)));
    const b3 = await shown();
    assert.notEqual(b3, a3, `${screen.name}: the next note shows once it holds`);
    await emitFrames(page, frameRun(1.9, 2.5, null));
    assert.equal(await shown(), screen.cleared, `${screen.name}: a long silence clears it`);
    assert.deepEqual(problems, noProblems, screen.name);
    await page.close();
  }
});

test('the tools dock offers the open courses of the instrument played as reference tones', async () => {
  const cases = [
    [{ instrumentId: 'oud' }, ['فا', 'لا', 'ري', 'صول', 'دو']],
    [{ instrumentId: 'oud', tuningId: 'arabic6' }, ['دو الغليظ', 'فا', 'لا', 'ري', 'صول', 'دو']],
    [{ instrumentId: 'violin' }, ['صول', 'ري', 'لا', 'مي']],
    // No open courses to tune: the oud's five stay.
    [{ instrumentId: 'voice' }, ['فا', 'لا', 'ري', 'صول', 'دو']],
    [{ instrumentId: 'qanun' }, ['فا', 'لا', 'ري', 'صول', 'دو']],
  ];
  for (const [settings, names] of cases) {
    const { page, problems } = await openShell(settings);
    await page.locator('.tools-button').click();
    const tones = page.locator('.tools-panel .tool').nth(1).getByRole('button');
    assert.deepEqual(await tones.allInnerTexts(), names, JSON.stringify(settings));
    assert.deepEqual(problems, noProblems);
    await page.close();
  }
});

/** Opens an exercise through the progress screen's row, as a student would. */
async function openExercise(page, id) {
  await nav(page, 'progress').click();
  await page.locator(`[data-exercise="${id}"]`).click();
  await page.waitForSelector(`.exercise-frame[data-exercise="${id}"]`);
}

const storedAttempts = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('ludara/v1')).attempts);
const storedSrs = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('ludara/v1')).srs);

test('a fingerboard-quiz round on the oud stores its attempt and review records', async () => {
  const { page, problems } = await openShell();
  await openExercise(page, 'u0-e7-fretboard-quiz');
  const cell = (name) => page.getByRole('button', { name, exact: true });
  assert.equal(await page.locator('.quiz-position').innerText(), '١ / ١٠');
  assert.equal(await page.locator('.question-names').innerText(), 'دو / سي دييز');
  assert.equal(await page.getByText('الأوتار من الأعلى: فا، لا، ري، صول، دو').count(), 1);
  // C3, E3, F3: right; A3: wrong (ري 2), then the rest by their first place.
  const taps = ['لا دستان ٣', 'ري دستان ٢', 'ري دستان ٣', 'ري دستان ٢', 'صول دستان ٤', 'فا دستان ١', 'لا دستان ١', 'صول دستان ٧', 'صول دستان ٠', 'دو دستان ٠'];
  for (const [i, name] of taps.entries()) {
    await cell(name).click();
    const notice = page.locator('[data-answer]');
    if (i === 3) {
      assert.equal(await notice.getAttribute('data-answer'), 'wrong');
      assert.equal(await notice.innerText(), '✗ غير صحيح — مي هنا. لا في: وتر ري — دستان ٧، وتر صول — دستان ٢');
      assert.equal(await page.locator('.oud-drawing .place-mark').count(), 3);
      assert.equal(await page.getByRole('button', { name: 'فا دستان ٠' }).count(), 0, 'no place answers twice');
      await screenshot(page, 'tools-quiz-wrong.png');
    } else {
      assert.equal(await notice.getAttribute('data-answer'), 'correct', `question ${i + 1}`);
    }
    if (i < taps.length - 1) await page.getByRole('button', { name: 'التالي ←' }).click();
  }
  assert.equal(await page.locator('.quiz-score').innerText(), 'النتيجة: ٩');
  assert.equal(await page.locator('[data-outcome]').innerText(), 'أحسنت — ٩ من ١٠');
  await screenshot(page, 'tools-quiz-done.png');
  const attempts = await storedAttempts(page);
  assert.deepEqual(attempts.map(({ exerciseId, instrumentId, score, passed, verdicts }) => ({ exerciseId, instrumentId, score, passed, verdicts })),
    [{ exerciseId: 'u0-e7-fretboard-quiz', instrumentId: 'oud', score: 90, passed: true, verdicts: [] }]);
  const srs = await storedSrs(page);
  assert.equal(Object.keys(srs).length, 10);
  assert.equal(srs['u0-e7-fretboard-quiz/A3'].lapses, 1);
  assert.equal(srs['u0-e7-fretboard-quiz/F♯2'].intervalDays, 1);
  await page.getByRole('button', { name: 'أعد المحاولة' }).click();
  assert.equal(await page.locator('.quiz-score').innerText(), 'النتيجة: ٠');
  assert.equal(await page.locator('.quiz-position').innerText(), '١ / ١٠');
  assert.deepEqual(problems, noProblems);
  await page.close();
});

test('free play keeps its practice time when the page goes away while listening', async () => {
  const { page, problems } = await openShell();
  await nav(page, 'freeplay').click();
  await page.getByRole('button', { name: '🎙 ابدأ' }).click();
  const storedSeconds = () => page.evaluate(() =>
    (JSON.parse(localStorage.getItem('ludara/v1')).sessions ?? []).reduce((sum, s) => sum + s.seconds, 0));
  const started = Date.now();
  await page.waitForFunction(() => (JSON.parse(localStorage.getItem('ludara/v1')).sessions ?? []).length > 0, null, { timeout: 10_000 });
  assert.equal(await storedSeconds(), 5, 'written down while listening');
  await page.waitForTimeout(1_600);
  // A reload leaves as closing the window does: listening is never stopped.
  await page.reload();
  const listened = (Date.now() - started) / 1000;
  await page.waitForSelector('.sidebar');
  const kept = await storedSeconds();
  assert.ok(kept >= 6 && kept <= listened, `${kept} s kept of about ${listened} s`);
  assert.deepEqual(problems, noProblems);
  await page.close();
});

test('the writing staff is there before the first note, and fits its card at the window\'s smallest size', async () => {
  const { page, problems } = await openShell();
  await page.setViewportSize({ width: 900, height: 640 });
  await openExercise(page, 'u0-e4-write-re-major');
  // The student writes on a staff already drawn: its lines and clef, and no note yet.
  await page.waitForSelector('.staff-card svg .vf-clef');
  assert.equal(await page.locator('.staff-card svg .vf-stavenote').count(), 0);
  await screenshot(page, 'tools-write-empty.png');
  const notePalette = page.locator('[data-palette="note"]');
  for (const letter of ['ري', 'مي', 'فا', 'صول', 'لا', 'سي', 'دو', 'ري']) {
    await notePalette.getByRole('button', { name: letter, exact: true }).click();
  }
  await page.waitForFunction(() => document.querySelectorAll('.staff-card svg > .vf-stavenote').length === 8);
  const fit = await page.$eval('.staff-card', (card) => {
    const style = getComputedStyle(card);
    const inner = card.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const clef = card.querySelector('svg .vf-clef').getBoundingClientRect();
    const panel = card.querySelector('.staff-panel').getBoundingClientRect();
    return { inner, panel: panel.width, clefInside: clef.left >= panel.left && clef.right <= panel.right };
  });
  assert.ok(fit.panel <= fit.inner + 0.5, `staff ${fit.panel} px in a card of ${fit.inner} px`);
  assert.ok(fit.clefInside, 'the clef is drawn whole');
  await screenshot(page, 'tools-write-smallest.png');
  assert.deepEqual(problems, noProblems);
  await page.close();
});

test('writing D major without sharps stores 75, and the right scale stores 100', async () => {
  const { page, problems } = await openShell();
  await openExercise(page, 'u0-e4-write-re-major');
  const notePalette = page.locator('[data-palette="note"]');
  const place = async (tokens) => {
    for (const token of tokens.split(' ')) {
      const [letter, sharp] = token.split('#');
      if (sharp !== undefined) await page.getByRole('button', { name: 'دييز', exact: true }).click();
      await notePalette.getByRole('button', { name: letter, exact: true }).click();
    }
  };
  const check = page.getByRole('button', { name: 'تحقّق' });
  await place('ري مي فا صول لا سي دو');
  assert.equal(await check.isDisabled(), true);
  await place('ري');
  assert.equal(await notePalette.getByRole('button', { name: 'دو', exact: true }).isDisabled(), true);
  assert.equal(await page.locator('.placed-count').innerText(), '٨ / ٨ — سلم ري الكبير');
  await check.click();
  assert.deepEqual(await page.locator('.problem').allInnerTexts(), [
    'الدرجة الثالثة في سلم ري الكبير تحتاج فا دييز',
    'الدرجة السابعة في سلم ري الكبير تحتاج دو دييز',
  ]);
  await page.waitForSelector('.staff-card svg');
  await screenshot(page, 'tools-write-problems.png');

  await page.getByRole('button', { name: 'امسح' }).click();
  assert.equal(await page.locator('.problem').count(), 0);
  await place('ري مي فا#');
  await page.getByRole('button', { name: '↩ تراجع' }).click();
  await place('فا# صول لا سي دو# ري');
  await check.click();
  assert.equal(await page.locator('[data-result="perfect"] div').innerText(), '✓ ممتاز! أنجزت «سلم ري الكبير» بلا خطأ واحد ✓');
  await screenshot(page, 'tools-write-perfect.png');
  const attempts = await storedAttempts(page);
  assert.deepEqual(attempts.map((a) => [a.score, a.passed]), [[75, false], [100, true]]);
  assert.deepEqual(attempts[0].verdicts.map((v) => v.outcome), ['matched', 'matched', 'wrong', 'matched', 'matched', 'matched', 'wrong', 'matched']);
  assert.deepEqual(attempts[1].verdicts.map((v) => v.qIndex), [124, 128, 132, 134, 138, 142, 146, 148]);
  assert.deepEqual(problems, noProblems);
  await page.close();
});

test('a flashcard round rates every card, stores an attempt, says the round is done, and shows the whole deck when none is due', async () => {
  const { page, problems } = await openShell({ instrumentId: 'violin' });
  await openExercise(page, 'u0-e3-interval-flashcards');
  const ids = [];
  for (let i = 0; i < 5; i++) {
    assert.equal(await page.locator('.quiz-position').innerText(), `${'١٢٣٤٥'[i]} / ٥`);
    ids.push(await page.locator('.flashcard').getAttribute('data-card-id'));
    await page.getByRole('button', { name: 'اكشف' }).click();
    if (i === 0) await screenshot(page, 'tools-flashcard.png');
    await page.getByRole('button', { name: 'سهلة' }).click();
  }
  assert.deepEqual(ids, ['c3', 'c4', 'v1', 'v2', 'v3']);
  assert.equal(await page.getByText('راجعت ٥').count(), 1);
  // The round stops at its last card and says so, rather than dealing the first card again unannounced.
  assert.equal(await page.locator('.quiz-position').innerText(), '٥ / ٥');
  assert.equal(await page.locator('[data-round="done"] [role="status"]').innerText(), '✓ انتهت الجولة — راجعت بطاقاتها كلّها.');
  await screenshot(page, 'tools-flashcard-done.png');
  await page.getByRole('button', { name: 'جولة أخرى' }).click();
  assert.equal(await page.locator('.quiz-position').innerText(), '١ / ٥');
  const attempts = await storedAttempts(page);
  assert.deepEqual(attempts.map((a) => [a.exerciseId, a.instrumentId, a.score, a.passed]), [['u0-e3-interval-flashcards', 'violin', 100, true]]);
  assert.equal((await storedSrs(page))['u0-e3-interval-flashcards/v2'].intervalDays, 3);
  // Nothing is due now; reopening still deals all five cards.
  await openExercise(page, 'u0-e3-interval-flashcards');
  assert.equal(await page.locator('.quiz-position').innerText(), '١ / ٥');
  assert.deepEqual(problems, noProblems);
  await page.close();
});

test('the progress screen shows the stored attempts, per instrument where it should', async () => {
  const { page, problems } = await openShell();
  await nav(page, 'progress').click();
  assert.equal(await heading(page), 'تقدّمي');
  assert.equal(await page.locator('[data-card="attempts"] p').innerText(), 'لا محاولات بعد — ابدأ بأول تمرين');
  assert.deepEqual(await page.locator('.exercise-row .badge').allInnerTexts().then((t) => [...new Set(t)]), ['لم تبدأ']);

  await openExercise(page, 'u0-e7-fretboard-quiz');
  for (let i = 0; i < 10; i++) {
    await page.getByRole('button', { name: 'فا دستان ٠', exact: true }).click();
    if (i < 9) await page.getByRole('button', { name: 'التالي ←' }).click();
  }
  assert.equal(await page.locator('[data-outcome]').innerText(), '٠ من ١٠ — أعد المحاولة');
  await openExercise(page, 'u0-e4-write-re-major');
  for (const letter of ['ري', 'مي', 'فا', 'صول', 'لا', 'سي', 'دو', 'ري']) {
    await page.locator('[data-palette="note"]').getByRole('button', { name: letter, exact: true }).click();
  }
  await page.getByRole('button', { name: 'تحقّق' }).click();

  await nav(page, 'progress').click();
  const tile = (key) => page.locator(`[data-tile="${key}"] .tile-value`).innerText();
  assert.equal(await tile('progress.attempts'), '٢');
  assert.equal(await tile('progress.lessonsDone'), '٠ / ٢٠');
  assert.equal(await tile('progress.practiceTime'), '٠ دقيقة');
  const badge = (id) => page.locator(`[data-exercise="${id}"] .badge`);
  assert.equal(await badge('u0-e7-fretboard-quiz').innerText(), '٠٪');
  assert.equal(await badge('u0-e4-write-re-major').innerText(), '٧٥٪');
  assert.match(await badge('u0-e4-write-re-major').getAttribute('class'), /badge-done/);
  const rows = page.locator('[data-card="attempts"] tbody tr');
  assert.deepEqual((await rows.allInnerTexts()).map((t) => t.split('\t').slice(0, 2)), [
    ['اكتب سلم ري الكبير', '٧٥٪'],
    ['احفظ أماكن النغمات على العود', '٠٪'],
  ]);
  assert.match(await rows.first().locator('td').nth(1).getAttribute('class'), /score-review/);
  await screenshot(page, 'tools-progress.png');
  await page.locator('[data-card="attempts"]').screenshot({ path: join(artifacts, 'tools-progress-attempts.png') });

  await nav(page, 'settings').click();
  await page.locator('[data-instrument="violin"]').click();
  await nav(page, 'progress').click();
  assert.equal(await tile('progress.attempts'), '٢');
  assert.equal(await badge('u0-e4-write-re-major').innerText(), 'لم تبدأ');
  assert.equal(await badge('u0-e7-fretboard-quiz').count(), 0);
  assert.equal(await badge('u0-e7v-violin-quiz').count(), 1);
  await page.locator('[data-exercise="u0-e7v-violin-quiz"]').click();
  assert.equal(await heading(page), 'احفظ أماكن الأصابع على الكمنجة');
  await page.waitForSelector('.instrument-drawing');
  await screenshot(page, 'tools-quiz-violin.png');
  assert.deepEqual(problems, noProblems);
  await page.close();
});
