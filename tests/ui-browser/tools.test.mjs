// The practice tools in Chromium without the Core: the tuner, free play and the voice-range card
// for each instrument as its support flags say, with pitch frames handed to the page's own audio
// bridge; the quiz, writing and flashcard exercises storing attempts that the progress screen shows.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { repoRoot, startUi } from './harness.mjs';

let ui;
const artifacts = join(repoRoot, 'test-artifacts');

before(async () => {
  ui = await startUi({ viewport: { width: 1200, height: 900 } });
  await mkdir(artifacts, { recursive: true });
});

after(async () => {
  await ui?.close();
});

/** A fresh shell with an empty store and the given settings. */
async function openShell(settings = {}) {
  const opened = await ui.open('/index.html');
  await opened.page.evaluate((stored) => {
    localStorage.clear();
    localStorage.setItem('ludara/v1', JSON.stringify({ settings: stored }));
  }, settings);
  await opened.page.reload();
  await opened.page.waitForSelector('.sidebar');
  return opened;
}

// The brand image is optional; its absence is expected in development.
function realProblems(problems) {
  const consoleErrors = problems.consoleErrors.filter((text) => !/Failed to load resource.*404/.test(text));
  return { ...problems, consoleErrors };
}
const noProblems = { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] };

const heading = (page) => page.locator('.main-area h1').innerText();
const nav = (page, name) => page.locator(`[data-nav="${name}"]`);

/** Hands pitch frames to the page's bridge, as the Core's events would arrive. */
async function emitFrames(page, frames) {
  await page.evaluate(async (list) => {
    const bridge = await import('/practice/bridge.ts');
    for (const frame of list) bridge.emitLocal('audio://pitch-frame', frame);
  }, frames);
}
const voiced = (f0, conf = 0.95) => ({ t: 0, f0, conf, rms: 0.2 });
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
    assert.deepEqual(realProblems(problems), noProblems, instrument);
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
  assert.match(await courseButtons.nth(4).innerText(), /دو\s+C4 · 261\.6 Hz/);

  await page.getByRole('button', { name: '🎙 ابدأ' }).click();
  await emitFrames(page, [voiced(320.24)]);
  await page.waitForFunction(() => document.querySelector('.note-big')?.textContent === 'مي');
  assert.equal((await card.locator('.note-glyph').innerText()).trim(), '\u{1D133}');
  assert.equal(await card.locator('.eastern-name').innerText(), 'سيكاه');
  // 320.24 Hz lies a few thousandths of a cent under sīkāh, which rounds to a signed zero.
  assert.match(await card.locator('.reading-line').innerText(), /^[+−]٠ سنت · مضبوط$/);
  assert.equal(await card.locator('.frequency').innerText(), '320.2 Hz — مي نصف بيمول — سيكاه — E\u{1D133}4');
  assert.equal(await card.getByRole('meter', { name: 'انحراف النغمة بالسنت' }).getAttribute('aria-valuenow'), '0');
  await screenshot(page, 'tools-tuner-sikah.png');

  await courseButtons.nth(4).click();
  await emitFrames(page, [voiced(264)]);
  await page.waitForFunction(() => document.querySelector('.reading-line')?.textContent.includes('مرتفع'));
  assert.equal(await card.locator('.reading-line').innerText(), '+١٦ سنت · مرتفع — أرخِ الوتر');
  assert.equal(await card.locator('.note-big').innerText(), 'دو');
  assert.ok(await page.getByRole('button', { name: '🔊 أسمعني النغمة' }).isVisible());
  await emitFrames(page, [voiced(262.8)]);
  await page.waitForFunction(() => document.querySelector('.reading-line')?.textContent.includes('مضبوط'));
  assert.equal(await card.locator('.reading-line').innerText(), '+٨ سنت · مضبوط');
  await emitFrames(page, [{ t: 0, f0: null, conf: 0, rms: 0 }]);
  await page.waitForFunction(() => document.querySelector('.note-big')?.textContent === '—');
  assert.equal(await card.locator('.reading-line').innerText(), '— · بانتظار الصوت…');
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
  assert.match(await courseButtons.nth(0).innerText(), /دو الغليظ\s+C2 · 65\.4 Hz/);
  assert.deepEqual(realProblems(problems), noProblems);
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
    assert.match(await page.locator('.reading-line').innerText(), /^−١٢ سنت · المنطقة: /);
    if (place) {
      assert.equal(await page.locator('.place-text').innerText(), place);
      assert.equal(await page.locator(`${drawing} .place-mark`).count(), 1);
    } else {
      assert.equal(await page.locator('.place-text').count(), 0);
      assert.equal(await page.locator('[data-card="board"]').count(), 0);
    }
    await screenshot(page, `tools-freeplay-${instrument}.png`);
    // A note below the oud's lowest course has no place and no mark.
    if (instrument === 'oud') {
      await emitFrames(page, [voiced(hzOf(80))]);
      await page.waitForFunction(() => document.querySelector('.freeplay-note')?.textContent.includes('E2'));
      assert.equal(await page.locator('.place-text').count(), 0);
      assert.equal(await page.locator('.oud-drawing .place-mark').count(), 0);
    }
    await page.getByRole('button', { name: '■ إيقاف' }).click();
    assert.deepEqual(realProblems(problems), noProblems, instrument);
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
  assert.deepEqual(realProblems(problems), noProblems);
  await page.close();
});
