// Restoring the whole progress from a backup in the settings, in Chromium without the Core: the
// file chosen in the page's file input, the in-page question with what the file holds, the
// present progress downloaded first, and a damaged file refused whole — at both window sizes.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { repoRoot, startUi } from './harness.mjs';

const sizes = [{ width: 1200, height: 840 }, { width: 900, height: 640 }];
const savedAt = '2026-12-01T09:30:00.000Z';
const note = { q: 120, beats: 1, rest: false, seconds: 0.5, edited: false, cents: 0, conf: 1 };
const present = {
  melodies: [{ id: 'mnow', createdAt: savedAt, nameAr: 'لحني الحالي', bpm: 80, notes: [note] }],
  settings: { refA4: 441 },
};
const restored = {
  lessons: { 'u0-l1': { status: 'done', completedAt: savedAt }, 'u0-l2': { status: 'done', completedAt: savedAt } },
  attempts: [{ id: 1, exerciseId: 'u0-e8', instrumentId: 'oud', startedAt: savedAt, score: 91, passed: true, verdicts: [] }],
  melodies: [
    { id: 'ma', createdAt: savedAt, nameAr: 'سماعي', bpm: 72, notes: [note] },
    { id: 'mb', createdAt: savedAt, nameAr: 'لونغا', bpm: 120, notes: [note] },
    { id: 'mc', createdAt: savedAt, nameAr: 'بشرف', bpm: 60, notes: [note] },
  ],
  settings: { refA4: 443 },
};
const backupFile = (store) => JSON.stringify({ kind: 'ludara/backup', version: 1, savedAt, store }, null, 2);

let ui;
before(async () => {
  ui = await startUi({ viewport: sizes[0] });
  await mkdir(join(repoRoot, 'test-artifacts'), { recursive: true });
});
after(async () => {
  await ui?.close();
});

async function openSettings(size) {
  const { page, problems } = await ui.open('/index.html');
  await page.setViewportSize(size);
  await page.evaluate((store) => {
    localStorage.clear();
    localStorage.setItem('ludara/v1', JSON.stringify(store));
  }, present);
  await page.reload();
  await page.locator('[data-nav="settings"]').click();
  await page.waitForSelector('[data-card="data"]');
  return { page, problems };
}

async function chooseBackup(page, text) {
  const [chooser] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.getByRole('button', { name: 'استعد تقدّمي من نسخة' }).click(),
  ]);
  await chooser.setFiles({ name: 'ludara-2026-12-01.json', mimeType: 'application/json', buffer: Buffer.from(text) });
}

const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('ludara/v1')));

/** Every box inside the dialog lies inside the window, and no text is cut inside its own box. */
async function assertWhole(page, selector) {
  const cut = await page.evaluate((sel) => {
    const root = document.querySelector(sel);
    const out = [];
    for (const el of [root, ...root.querySelectorAll('*')]) {
      const box = el.getBoundingClientRect();
      if (box.left < 0 || box.top < 0 || box.right > innerWidth || box.bottom > innerHeight) out.push(`${el.tagName} outside`);
      if (el.scrollWidth > el.clientWidth + 1 && getComputedStyle(el).overflowX !== 'visible') out.push(`${el.tagName} cut`);
    }
    return out;
  }, selector);
  assert.deepEqual(cut, []);
}

for (const size of sizes) {
  test(`a backup replaces the whole progress after the question, the present one downloaded first (${size.width}×${size.height})`, async () => {
    const { page, problems } = await openSettings(size);
    await chooseBackup(page, backupFile(restored));
    const dialog = page.getByRole('alertdialog');
    await dialog.waitFor();
    assert.equal(await dialog.getAttribute('dir'), 'rtl');
    const holds = async (key) => (await dialog.locator(`[data-holds="${key}"] dd`).innerText()).trim();
    assert.deepEqual([await holds('lessonsDone'), await holds('attempts'), await holds('melodies')], ['٢', '١', '٣']);
    assert.match(await holds('savedAt'), /٢٠٢٦/);
    // The question sits right to left: its text starts at the right edge of the dialog.
    const box = await dialog.boundingBox();
    const text = await dialog.locator('p').boundingBox();
    assert.ok(Math.abs(box.x + box.width - (text.x + text.width)) < 30, 'the question starts on the right');
    await assertWhole(page, '.confirm-dialog');
    await page.screenshot({ path: join(repoRoot, `test-artifacts/restore-ask-${size.width}.png`) });
    assert.deepEqual((await stored(page)).melodies.map((m) => m.nameAr), ['لحني الحالي'], 'nothing changes while it asks');

    const [download] = await Promise.all([
      page.waitForEvent('download'),
      dialog.getByRole('button', { name: 'نعم، استعدها' }).click(),
    ]);
    assert.match(download.suggestedFilename(), /^ludara-before-restore-\d{4}-\d{2}-\d{2}T\d{6}\.json$/);
    const kept = JSON.parse(await readFile(await download.path(), 'utf8'));
    assert.equal(kept.kind, 'ludara/backup');
    assert.deepEqual(kept.store.melodies.map((m) => m.nameAr), ['لحني الحالي']);

    const notice = page.locator('[data-card="data"] [data-notice="data"]');
    assert.match(await notice.innerText(), /استعدتُ تقدّمك/);
    assert.doesNotMatch(await notice.innerText(), /[{}]/, 'no placeholder left in the notice');
    const after = await stored(page);
    assert.deepEqual(after.melodies.map((m) => m.nameAr), ['سماعي', 'لونغا', 'بشرف']);
    assert.deepEqual(after.lessons, restored.lessons);
    assert.equal(after.settings.refA4, 443);
    assert.ok(await notice.evaluate((line) => line.getBoundingClientRect().bottom <= window.innerHeight),
      'the notice shows without scrolling');
    await page.screenshot({ path: join(repoRoot, `test-artifacts/restore-done-${size.width}.png`) });
    assert.deepEqual(problems.errors, []);
    await page.close();
  });
}

test('a backup with one damaged record is refused whole, without a question', async () => {
  const { page, problems } = await openSettings(sizes[1]);
  const damaged = { ...restored, melodies: [...restored.melodies, { id: 'md', nameAr: 'ناقص', notes: 'none' }] };
  await chooseBackup(page, backupFile(damaged));
  const notice = page.locator('[data-card="data"] [data-notice="data"]');
  await notice.waitFor();
  assert.match(await notice.innerText(), /تالف \(الألحان\)/);
  assert.equal(await page.getByRole('alertdialog').count(), 0);
  assert.deepEqual((await stored(page)).melodies.map((m) => m.nameAr), ['لحني الحالي']);
  await page.screenshot({ path: join(repoRoot, 'test-artifacts/restore-damaged-900.png') });
  assert.deepEqual(problems.errors, []);
  await page.close();
});
