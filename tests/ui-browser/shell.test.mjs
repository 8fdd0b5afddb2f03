// The main window's frame in Chromium without the Core: direction and language, navigation and
// the sidebar per instrument, settings across a reload, the tools-dock metronome, a failing
// screen behind its boundary, and the backup download.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { repoRoot, startUi } from './harness.mjs';

let ui;

before(async () => {
  ui = await startUi({ viewport: { width: 1200, height: 840 } });
});

after(async () => {
  await ui?.close();
});

/** A fresh page on the journey with an empty store. */
async function openShell() {
  const opened = await ui.open('/index.html');
  await opened.page.evaluate(() => localStorage.clear());
  await opened.page.reload();
  await opened.page.waitForSelector('.sidebar');
  return opened;
}


const heading = (page) => page.locator('.main-area h1').innerText();
const nav = (page, name) => page.locator(`[data-nav="${name}"]`);

test('the journey opens right to left in Arabic', async () => {
  const { page, problems } = await openShell();
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'ar');
  assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
  assert.equal(await page.title(), 'لودارا — لتعليم الموسيقى الشرقية والعربية');
  assert.equal(await heading(page), 'رحلة التعلّم');
  assert.equal(await nav(page, 'journey').getAttribute('aria-current'), 'page');
  const sidebar = await page.locator('.sidebar').boundingBox();
  const main = await page.locator('.main-area').boundingBox();
  assert.ok(sidebar.x > main.x, 'the sidebar stands on the right, the start side');
  assert.equal(Math.round(sidebar.width), 232);
  const dock = await page.locator('.tools-button').boundingBox();
  assert.ok(dock.x + dock.width <= sidebar.x - 19 && dock.x + dock.width >= sidebar.x - 21, 'the dock keeps 20 px from the sidebar');
  await page.waitForFunction(() => document.fonts.status === 'loaded');
  await mkdir(join(repoRoot, 'test-artifacts'), { recursive: true });
  await page.screenshot({ path: join(repoRoot, 'test-artifacts/shell.png') });
  assert.deepEqual(problems, { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] });
  await page.close();
});

test('the sidebar navigates and dims what the instrument lacks', async () => {
  const { page } = await openShell();
  await nav(page, 'settings').click();
  assert.equal(await heading(page), 'الإعدادات');
  assert.equal(await nav(page, 'settings').getAttribute('aria-current'), 'page');
  assert.equal(await nav(page, 'journey').getAttribute('aria-current'), null);
  const dimmed = () => page.locator('.nav-entry.dimmed').evaluateAll((els) => els.map((e) => e.dataset.nav));
  const cases = [['qanun', ['tuner', 'freeplay']], ['voice', ['tuner']], ['violin', []], ['oud', []]];
  for (const [instrument, expected] of cases) {
    await page.locator(`[data-instrument="${instrument}"]`).click();
    assert.deepEqual(await dimmed(), expected, instrument);
  }
  await page.locator('[data-instrument="qanun"]').click();
  assert.equal(await page.getByRole('img', { name: 'غير متاح لهذه الآلة' }).count(), 2);
  assert.ok(await page.getByText('مسارها الخاص والنظرية المشتركة — التقييم ينتظر قياس صوتها').first().isVisible());
  await nav(page, 'tuner').click();
  assert.equal(await nav(page, 'tuner').getAttribute('aria-current'), 'page');
  await page.close();
});

test('settings survive a reload', async () => {
  const { page } = await openShell();
  await nav(page, 'settings').click();
  await page.locator('[data-digits="western"]').click();
  await page.locator('[data-instrument="violin"]').click();
  const slider = page.locator('input[name="refA4"]');
  await slider.focus();
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  await page.getByRole('switch', { name: 'تقليل الحركة' }).check();
  await page.reload();
  await nav(page, 'settings').click();
  assert.equal(await page.locator('input[name="refA4"]').inputValue(), '442');
  assert.ok(await page.getByText('نغمة المرجع — لا = 442 هرتز').isVisible());
  assert.equal(await page.locator('[data-digits="western"]').getAttribute('aria-pressed'), 'true');
  assert.equal(await page.locator('[data-instrument="violin"]').getAttribute('aria-pressed'), 'true');
  assert.equal(await page.getByRole('switch', { name: 'تقليل الحركة' }).isChecked(), true);
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains('reduced-motion')), true);
  assert.ok(await page.getByText('إعدادات الميكروفون متاحة في تطبيق سطح المكتب').isVisible());
  await page.screenshot({ path: join(repoRoot, 'test-artifacts/shell-settings.png'), fullPage: true });
  await page.close();
});

test('the tools-dock metronome ticks and keeps its tempo within bounds', async () => {
  const { page } = await openShell();
  await page.getByRole('button', { name: 'افتح الأدوات' }).click();
  const tempo = page.locator('.tempo');
  const plus = page.getByRole('button', { name: '+', exact: true });
  const minus = page.getByRole('button', { name: '−', exact: true });
  assert.equal(await tempo.innerText(), '٦٠');
  for (let i = 0; i < 6; i++) await minus.click();
  assert.equal(await tempo.getAttribute('data-bpm'), '40');
  for (let i = 0; i < 45; i++) await plus.click();
  assert.equal(await tempo.getAttribute('data-bpm'), '208');
  assert.equal(await tempo.innerText(), '٢٠٨');
  await page.getByRole('button', { name: 'شغّل' }).click();
  const beats = new Set();
  for (let i = 0; i < 60 && beats.size < 4; i++) {
    const beat = await page.locator('.beats').getAttribute('data-beat');
    if (beat !== '0') beats.add(beat);
    await page.waitForTimeout(50);
  }
  assert.deepEqual([...beats].sort(), ['1', '2', '3', '4'], 'every beat of the bar lit');
  await minus.click();
  assert.equal(await tempo.getAttribute('data-bpm'), '204');
  await page.waitForFunction(() => document.querySelector('.beats')?.dataset.beat !== '0');
  await page.screenshot({ path: join(repoRoot, 'test-artifacts/shell-tools.png') });
  await page.getByRole('button', { name: 'أغلق' }).click();
  assert.match(await page.locator('.tools-button').getAttribute('class'), /pulsing/);
  await page.getByRole('button', { name: 'افتح الأدوات' }).click();
  await page.getByRole('button', { name: 'أوقف' }).click();
  assert.equal(await page.locator('.beats').getAttribute('data-beat'), '0');
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('ludara/v1'))).settings.metronomeBpm, 204);
  await page.close();
});

test('a failing screen is caught by its boundary and the sidebar keeps working', async () => {
  const { page } = await openShell();
  // Serve a settings screen that throws until the page says it is healed.
  await page.route('**/practice/screens/SettingsScreen.tsx*', async (route) => {
    const response = await route.fetch();
    const body = (await response.text()).replace(/function SettingsScreen\(\)\s*\{/, (head) =>
      `${head} if (!window.__healed) throw new Error('الشاشة انهارت');`);
    assert.match(body, /__healed/);
    await route.fulfill({ response, body });
  });
  await page.reload();
  await nav(page, 'settings').click();
  const alert = page.getByRole('alert');
  assert.equal(await alert.locator('strong').innerText(), 'تعذّر عرض هذا التمرين');
  assert.equal(await alert.locator('.error-message').innerText(), 'الشاشة انهارت');
  await nav(page, 'progress').click();
  assert.equal(await nav(page, 'progress').getAttribute('aria-current'), 'page');
  assert.equal(await alert.count(), 0);
  await nav(page, 'settings').click();
  await alert.getByRole('button', { name: 'العودة' }).click();
  assert.equal(await nav(page, 'journey').getAttribute('aria-current'), 'page');
  assert.equal(await alert.count(), 0);
  await nav(page, 'settings').click();
  await page.evaluate(() => { window.__healed = true; });
  await alert.getByRole('button', { name: 'حاول مرة أخرى' }).click();
  assert.equal(await heading(page), 'الإعدادات');
  await page.getByRole('button', { name: 'افتح الأدوات' }).click();
  assert.ok(await page.getByRole('dialog', { name: 'الأدوات' }).isVisible());
  await page.close();
});

test('export saves a valid backup file', async () => {
  const { page } = await openShell();
  await nav(page, 'settings').click();
  await page.locator('[data-instrument="voice"]').click();
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: 'احفظ نسخة من تقدّمي' }).click(),
  ]);
  assert.match(download.suggestedFilename(), /^ludara-\d{4}-\d{2}-\d{2}\.json$/);
  assert.equal(download.suggestedFilename(), `ludara-${new Date().toISOString().slice(0, 10)}.json`);
  const text = await readFile(await download.path(), 'utf8');
  const backup = JSON.parse(text);
  assert.equal(text, JSON.stringify(backup, null, 2));
  assert.equal(backup.kind, 'ludara/backup');
  assert.equal(backup.version, 1);
  assert.ok(!Number.isNaN(Date.parse(backup.savedAt)));
  assert.equal(backup.store.settings.instrumentId, 'voice');
  assert.deepEqual(Object.keys(backup.store).sort(), ['attempts', 'lessons', 'melodies', 'sessions', 'settings', 'srs']);

  await page.close();
});

test('the reset asks in the page, in Arabic, and is reached by keyboard alone', async () => {
  const { page } = await openShell();
  const systemDialogs = [];
  page.on('dialog', (dialog) => {
    systemDialogs.push(dialog.message());
    dialog.dismiss();
  });
  await nav(page, 'settings').click();
  await page.locator('[data-instrument="voice"]').click();
  const reset = page.getByRole('button', { name: 'امسح كل التقدّم' });
  const dialog = page.getByRole('alertdialog', { name: 'سيُمسح كل تقدّمك. هل أنت متأكد؟' });
  const focused = () => page.evaluate(() => document.activeElement?.textContent);

  await reset.focus();
  await page.keyboard.press('Enter');
  assert.ok(await dialog.isVisible());
  assert.equal(await dialog.getAttribute('dir'), 'rtl');
  assert.equal(await focused(), 'لا، أبقِ تقدّمي');
  await page.screenshot({ path: join(repoRoot, 'test-artifacts/shell-reset-confirm.png') });
  await page.keyboard.press('Escape');
  assert.equal(await dialog.count(), 0);
  assert.equal(await focused(), 'امسح كل التقدّم');
  assert.equal(await page.locator('[data-instrument="voice"]').getAttribute('aria-pressed'), 'true');

  await page.keyboard.press('Enter');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'نعم، امسح كل شيء');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'لا، أبقِ تقدّمي', 'focus stays inside the dialog');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Enter');
  assert.equal(await dialog.count(), 0);
  assert.equal(await page.locator('[data-instrument="oud"]').getAttribute('aria-pressed'), 'true');
  assert.deepEqual(systemDialogs, []);
  await page.close();
});

test('a backup too large for the page\'s storage is refused and saving goes on', async () => {
  const { page, problems } = await openShell();
  const outcome = await page.evaluate(async () => {
    const { progressStore } = await import('/practice/store/progressStore.ts');
    const note = { q: 120, beats: 1, rest: false, seconds: 0.5 };
    const melodies = Array.from({ length: 1000 }, (_, i) => ({ nameAr: `لحن ${i}`, bpm: 60, notes: Array(400).fill(note) }));
    const text = JSON.stringify({ kind: 'ludara/backup', version: 1, store: { melodies } });
    return { chars: text.length, result: progressStore.importMelodies(text) };
  });
  assert.ok(outcome.chars > 13_000_000);
  assert.deepEqual(outcome.result, { added: 0, failure: 'noRoom' });
  await nav(page, 'settings').click();
  await page.locator('[data-instrument="violin"]').click();
  const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('ludara/v1')));
  assert.equal(stored.settings.instrumentId, 'violin');
  assert.deepEqual(stored.melodies, []);
  assert.equal(await page.locator('.save-failed').count(), 0);

  // A write past the quota is not taken, and the shell says so until one succeeds again.
  await page.evaluate(async () => {
    const { progressStore } = await import('/practice/store/progressStore.ts');
    progressStore.updateSettings({ inputDevice: 'x'.repeat(12_000_000) });
  });
  assert.equal(await page.locator('.save-failed').innerText(), 'تعذّر حفظ تقدّمك — مساحة الحفظ ممتلئة، فلم يُحفَظ آخر ما فعلته.');
  assert.equal(await page.locator('[data-instrument="violin"]').getAttribute('aria-pressed'), 'true');
  await page.locator('[data-instrument="oud"]').click();
  assert.equal(await page.locator('.save-failed').count(), 0);
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('ludara/v1'))).settings.instrumentId, 'oud');
  assert.deepEqual(problems, { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] });
  await page.close();
});

test('a narrow window puts the sidebar above the screen', async () => {
  const { page } = await openShell();
  await page.setViewportSize({ width: 700, height: 800 });
  const sidebar = await page.locator('.sidebar').boundingBox();
  const main = await page.locator('.main-area').boundingBox();
  assert.ok(sidebar.y + sidebar.height <= main.y + 1);
  assert.equal(await page.locator('.brand').isVisible(), false);
  await page.screenshot({ path: join(repoRoot, 'test-artifacts/shell-narrow.png') });
  await page.close();
});

test('the development usage log reaches the dev server\'s folder', async () => {
  const { page } = await openShell();
  await nav(page, 'settings').click();
  await page.getByRole('switch', { name: 'سجّل الأحداث والمحاولات' }).check();
  assert.ok(await page.getByText('المجلد: usagedata/ — مُستثنى من git').isVisible());
  const posted = page.waitForResponse((r) => r.url().endsWith('/__usage') && r.request().postDataJSON().kind === 'events');
  await nav(page, 'progress').click();
  const response = await posted;
  assert.equal(response.status(), 204);
  const { id } = response.request().postDataJSON();
  const folder = join(repoRoot, 'usagedata', id);
  try {
    const session = JSON.parse(await readFile(join(folder, 'session.json'), 'utf8'));
    assert.equal(session.app, 'ludara');
    assert.deepEqual(Object.keys(session.settings).sort(), ['latencyMs', 'metronomeBpm', 'mirror', 'refA4', 'tuningId']);
    const events = (await readFile(join(folder, 'events.jsonl'), 'utf8')).trim().split('\n').map((line) => JSON.parse(line));
    assert.ok(events.some((e) => e.kind === 'navigate' && e.route === 'progress'));
    const refused = await page.evaluate(async () => (await fetch('/__usage', {
      method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ kind: 'take', id: '../../../tmp/escape', payload: {} }),
    })).status);
    assert.equal(refused, 400);
  } finally {
    await page.close();
    await rm(folder, { recursive: true, force: true });
  }
});

test('a saved backup opens again through a file input and its melodies are imported', async () => {
  const { page } = await openShell();
  await page.evaluate(async () => {
    const { progressStore } = await import('/practice/store/progressStore.ts');
    progressStore.addMelody({ nameAr: 'لحن', bpm: 72, notes: [{ q: 120, beats: 1, rest: false, seconds: 0.8, edited: false, cents: 0, conf: 0.9 }] });
  });
  await nav(page, 'settings').click();
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: 'احفظ نسخة من تقدّمي' }).click(),
  ]);
  const backupPath = await download.path();
  // The picker needs the student's gesture, as it will from the composing screen.
  await page.evaluate(() => {
    const button = document.createElement('button');
    button.id = 'open-backup';
    button.textContent = 'open';
    button.onclick = async () => {
      const [{ openTextFile }, { progressStore }] = await Promise.all([
        import('/practice/widgets/fileTransfer.ts'), import('/practice/store/progressStore.ts')]);
      const text = await openTextFile();
      window.__imported = text === undefined ? 'cancelled' : progressStore.importMelodies(text);
    };
    document.body.append(button);
  });
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#open-backup')]);
  await chooser.setFiles(backupPath);
  await page.waitForFunction(() => window.__imported !== undefined);
  assert.deepEqual(await page.evaluate(() => window.__imported), { added: 1 });
  const names = await page.evaluate(async () => {
    const { progressStore } = await import('/practice/store/progressStore.ts');
    return progressStore.readStore().melodies.map((m) => m.nameAr);
  });
  assert.deepEqual(names, ['لحن', 'لحن (٢)'], 'an imported melody whose name is held is told apart');
  await page.close();
});
