// The composing and melody-practice screens in Chromium, with a scripted stand-in for the Core
// that answers every command and lets the test deliver the pitch frames of a take: a take is
// written, edited with undo, saved, reopened, exported and imported back as a copy; a melody
// below the oud's reach is moved onto it and practised; a graded demonstration opens its curve
// against its targets.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { startUi } from './harness.mjs';

let ui;

before(async () => {
  ui = await startUi({ viewport: { width: 1240, height: 1000 } });
});

after(async () => {
  await ui?.close();
});

/** The shell with a Core that answers every command with null and remembers what it was asked. */
async function openWithCore(store = {}) {
  const opened = await ui.open('/index.html');
  await opened.page.addInitScript(() => {
    window.__coreCalls = [];
    window.webkit = { messageHandlers: { ludara: { postMessage: async (text) => {
      const message = JSON.parse(text);
      window.__coreCalls.push(message.command);
      return message.command === 'list_input_devices' ? [] : null;
    } } } };
  });
  await opened.page.evaluate((stored) => {
    localStorage.clear();
    localStorage.setItem('ludara/v1', JSON.stringify({ settings: { instrumentId: 'oud' }, ...stored }));
  }, store);
  await opened.page.reload();
  await opened.page.waitForSelector('.sidebar');
  return opened;
}

const HOP = 0.0107;

/** Pitch frames of notes held 0.45 s each, every 0.5 s, at the given quarter-tone indices. */
function takeFrames(pitches) {
  const frames = [];
  pitches.forEach((q, n) => {
    for (let t = n * 0.5; t < n * 0.5 + 0.5; t += HOP) {
      const sounding = t < n * 0.5 + 0.45;
      frames.push(['audio://pitch-frame', {
        t, f0: sounding ? 440 * 2 ** ((q - 138) / 24) : null, conf: sounding ? 0.95 : 0.1, rms: sounding ? 0.1 : 0.001,
      }]);
    }
  });
  return frames;
}

/** Frames of notes hummed 0.8 s each with a vibrato of 20 cents at 5.5 Hz and a short breath between them. */
function hummedFrames(pitches) {
  const frames = [];
  pitches.forEach((q, n) => {
    for (let t = n * 0.8; t < n * 0.8 + 0.8; t += HOP) {
      const sounding = t < n * 0.8 + 0.72;
      const x = q + 0.4 * Math.sin(2 * Math.PI * 5.5 * t);
      frames.push(['audio://pitch-frame', {
        t, f0: sounding ? 440 * 2 ** ((x - 138) / 24) : null, conf: sounding ? 0.9 : 0.1, rms: sounding ? 0.1 : 0.001,
      }]);
    }
  });
  return frames;
}

const chips = (page) => page.locator('.fix-card .chip').allInnerTexts();

test('a take is written, edited, saved, reopened, exported and imported as a copy', async () => {
  const { page, problems } = await openWithCore();
  await page.locator('[data-nav="compose"]').click();
  await page.waitForSelector('.compose[data-phase="idle"]');
  assert.equal(await page.locator('.compose h1').innerText(), 'التلحين');
  assert.equal(await page.locator('.heard-as').innerText(), 'أفصل النغمة عن جارتها عند ٣٠ سنتاً — أضيق من ربع التون، حتى تبقى سيكاه سيكاه ولا تصير مي.');
  await page.locator('[data-source="voice"]').click();
  assert.match(await page.locator('.heard-as').innerText(), /عند ٣٥ سنتاً/);
  await page.locator('[data-source="oud"]').click();

  await page.getByRole('button', { name: '🎙 سجّل' }).click();
  await page.waitForSelector('.compose[data-phase="listening"]');
  assert.ok(await page.getByText('أسمعك… اعزف لحنك ثم أوقف').isVisible());
  assert.equal(await page.locator('[data-source]:disabled').count(), 3, 'no source change while recording');
  await page.evaluate((batch) => window.__ludaraDeliver(batch), takeFrames([120, 124, 127, 130]));
  await page.getByRole('button', { name: '■ أوقف' }).click();
  await page.waitForSelector('.compose[data-phase="written"]');
  const calls = await page.evaluate(() => window.__coreCalls);
  assert.ok(calls.includes('start_listening') && calls.includes('stop_listening'));

  assert.deepEqual(await chips(page), ['دو — راست — C4', 'ري — دوكاه — D4', 'مي نصف بيمول — سيكاه — E𝄳4', 'فا — جهاركاه — F4']);
  assert.equal(await page.locator('.tempo-value').innerText(), '١٢٠');
  assert.ok(await page.locator('.tempo-guessed').isVisible());
  // The engraver loads with the first staff, so the notes come a moment after the chips.
  await page.waitForFunction(() => document.querySelectorAll('.staff-card svg .vf-stavenote').length === 4);

  // A quarter up on the first note, a merge of the second with the third, then undo of the merge.
  await page.locator('.chip[data-note="0"]').click();
  await page.locator('[data-edit="quarterUp"]').click();
  assert.match((await chips(page))[0], /^دو نصف دييز/);
  await page.locator('.chip[data-note="1"]').click();
  await page.locator('[data-edit="merge"]').click();
  assert.equal((await chips(page)).length, 3);
  assert.equal(await page.locator('.undo-depth').innerText(), '(٢ خطوة يمكن التراجع عنها)');
  await page.locator('[data-action="undo"]').click();
  assert.equal((await chips(page)).length, 4);
  assert.match((await chips(page))[0], /^دو نصف دييز/);

  await page.locator('.melody-name').fill('  لحني  ');
  await page.locator('[data-action="save"]').click();
  assert.equal(await page.locator('.editing').innerText(), 'تعدّل «لحني» — الحفظ يكتب فوقه.');
  assert.equal(await page.locator('.saved-line').innerText(), 'لحني، ٤ نغمات، ١٢٠');

  // Opened again for editing: the stored notes, without the take's curve.
  await page.locator('[data-action="newMelody"]').click();
  await page.waitForSelector('.compose[data-phase="idle"]');
  await page.locator('[data-action="editSaved"]').click();
  await page.waitForSelector('.compose[data-phase="written"] .fix-card');
  assert.equal((await chips(page)).length, 4);
  assert.match((await chips(page))[0], /^دو نصف دييز/);
  assert.ok(await page.locator('.curve-no-take').isVisible());
  assert.equal(await page.locator('.melody-name').inputValue(), 'لحني');

  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('[data-action="exportMelodies"]').click()]);
  const file = await download.path();
  assert.equal(JSON.parse(await readFile(file, 'utf8')).store.melodies.length, 1);
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('[data-action="importMelodies"]').click()]);
  await chooser.setFiles(file);
  await page.waitForSelector('.share-outcome');
  assert.equal(await page.locator('.share-outcome').innerText(), 'أضفتُ لحناً واحداً.');
  assert.equal(await page.locator('.saved-melody').count(), 2);
  assert.deepEqual(problems, { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] });
});

test('a melody below the oud is moved an octave up and practised; as written it only says so', async () => {
  const notes = [72, 76, 80, 84].map((q) => ({ q, beats: 1, rest: false, seconds: 0.5, edited: false, cents: 0, conf: 1 }));
  const melody = { id: 'mlow', createdAt: '2026-01-01T00:00:00.000Z', nameAr: 'لحن منخفض', bpm: 90, notes };
  const { page, problems } = await openWithCore({ melodies: [melody] });
  await page.locator('[data-nav="compose"]').click();
  await page.locator('[data-action="practiseSaved"]').click();
  await page.waitForSelector('.melody-practice .play-exercise');
  assert.equal(await page.locator('.melody-practice h1').innerText(), 'لحن منخفض');
  assert.match(await page.locator('.notice.moved').innerText(), /فنقلته ١ أوكتاف أعلى/);
  await page.waitForFunction(() => document.querySelectorAll('.play-exercise .staff-card svg .vf-stavenote').length === 4);

  await page.getByRole('button', { name: 'أرِني إيّاه كما كتبته' }).click();
  assert.equal(await page.locator('.notice.out-of-reach p').innerText(), 'هذا اللحن كما كتبته لا يقع على زند العود.');
  assert.equal(await page.locator('.play-exercise').count(), 0);
  assert.equal(await page.locator('.too-wide, .too-short').count(), 0);
  await page.getByRole('button', { name: 'انقله إلى مدى العود' }).click();
  await page.waitForSelector('.melody-practice .play-exercise');
  assert.deepEqual(problems, { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] });
});

/** Pixels of the canvas close to a colour, whatever their transparency. */
const pixelsNear = (page, [r, g, b]) => page.locator('.take-curve canvas').evaluate((canvas, colour) => {
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let count = 0;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i + 3] > 0 && Math.abs(data[i] - colour[0]) < 20 && Math.abs(data[i + 1] - colour[1]) < 20 && Math.abs(data[i + 2] - colour[2]) < 20) count += 1;
  }
  return count;
}, [r, g, b]);

test('a graded demonstration opens its curve with the targets as bands coloured by verdict', async () => {
  const { page, problems } = await ui.open('/index.html');
  await page.evaluate(() => {
    localStorage.clear();
    localStorage.setItem('ludara/v1', JSON.stringify({ settings: { instrumentId: 'oud' } }));
  });
  await page.reload();
  await page.locator('.practice-item[data-exercise="u0-e8-play-do-major"]').click();
  await page.getByRole('button', { name: 'جرّب بأخطاء' }).click();
  await page.waitForSelector('.play-exercise[data-phase="graded"] .take-curve', { timeout: 30_000 });
  const toggle = page.locator('.take-curve button.disclosure');
  assert.equal(await toggle.innerText(), '▸ أرِني منحنى عزفي');
  assert.equal(await page.locator('.take-curve canvas').count(), 0, 'nothing is drawn while folded');

  await toggle.focus();
  await page.keyboard.press('Enter');
  await page.waitForSelector('.take-curve canvas');
  assert.equal(await toggle.getAttribute('aria-expanded'), 'true');
  assert.equal(await page.locator('.take-curve .pitch-curve').getAttribute('data-bands'), '8');
  assert.match(await page.locator('.take-curve .curve-legend').innerText(), /المطلوب/);
  assert.ok(await pixelsNear(page, [111, 191, 142]) > 50, 'the well-played targets are drawn in the excellent colour');
  assert.ok(await pixelsNear(page, [224, 122, 95]) > 20, 'the quarter-tone slip is drawn in the review colour');

  const canvas = page.locator('.take-curve canvas');
  const box = await canvas.boundingBox();
  await canvas.hover({ position: { x: box.width / 2, y: box.height / 2 } });
  assert.match(await page.locator('.take-curve .curve-readout').innerText(), /سنتاً، .* هرتز$/);
  await toggle.click();
  assert.equal(await page.locator('.take-curve canvas').count(), 0);
  assert.deepEqual(problems, { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] });
});

test('a hum recorded while the tools dock\'s metronome runs is written at its tempo, smoothed and cut on its curve', async () => {
  const { page, problems } = await openWithCore({ settings: { instrumentId: 'oud', metronomeBpm: 72, smoothHum: true } });
  await page.locator('[data-nav="compose"]').click();
  await page.locator('[data-source="voice"]').click();
  await page.getByRole('button', { name: '🎙 سجّل' }).click();
  await page.waitForSelector('.compose[data-phase="listening"]');
  await page.evaluate((batch) => window.__ludaraDeliver(batch), [
    ['audio://metronome-tick', { t: 0, beat: 0, bar: 0, countIn: false }], ...hummedFrames([120, 124, 127]),
  ]);
  await page.getByRole('button', { name: '■ أوقف' }).click();
  await page.waitForSelector('.compose[data-phase="written"] .fix-card');
  assert.equal(await page.locator('.tempo-value').innerText(), '٧٢');
  assert.equal(await page.locator('.tempo-guessed').count(), 0);
  assert.equal((await chips(page)).length, 3);
  assert.equal(await page.locator('[data-action="smoothing"]').innerText(), 'التنعيم مُشغَّل');
  assert.match(await page.locator('.smoothing-line').innerText(), /^ثبّتّ ٣ نغمة/);

  await page.locator('.curve-card .disclosure').click();
  await page.waitForSelector('.curve-card canvas');
  assert.equal(await page.locator('.curve-card input[type="range"]').count(), 5);
  assert.match(await page.locator('.curve-card .curve-legend').innerText(), /بعد التنعيم/);
  // A click a third of the way into the first note cuts it there.
  const canvas = page.locator('.curve-card canvas');
  const box = await canvas.boundingBox();
  const lastT = Math.floor(2.4 / HOP) * HOP;
  await canvas.click({ position: { x: ((44 + (0.3 / lastT) * 590) / 640) * box.width, y: box.height / 2 } });
  assert.equal((await chips(page)).length, 4);
  assert.equal(await page.locator('.chip[aria-pressed="true"]').count(), 1);

  await page.locator('[data-action="smoothing"]').click();
  assert.equal(await page.locator('[data-action="smoothing"]').innerText(), 'التنعيم مُطفَأ');
  assert.equal(await page.locator('.curve-card input[type="range"]').count(), 0);
  assert.equal(await page.locator('.undo-depth').innerText(), '(٢ خطوة يمكن التراجع عنها)');
  assert.deepEqual(problems, { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] });
});

test('a recording that hears nothing for six seconds says so, and stopping it writes nothing', async () => {
  const { page, problems } = await openWithCore();
  await page.locator('[data-nav="compose"]').click();
  await page.getByRole('button', { name: '🎙 سجّل' }).click();
  await page.waitForSelector('.compose .deaf', { timeout: 9000 });
  assert.equal(await page.locator('.compose').getAttribute('data-phase'), 'listening');
  await page.getByRole('button', { name: '■ أوقف' }).click();
  assert.equal(await page.locator('.compose .notice[role="status"]').innerText(), 'لم أسمع نغمات واضحة. جرّب أقرب إلى الميكروفون، أو أطل كل نغمة قليلاً.');
  assert.equal(await page.locator('.deaf').count(), 0);
  assert.deepEqual(problems, { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] });
});
