// Saving and opening the backup file: the page's download link, answered by the shell with GTK's
// save dialog (worked here with the keyboard, as a student would), and the page's file input.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { freshHome, invoke, openScreen, openSession, sleep, waitFor } from './harness.mjs';

const STORE_KEY = 'ludara/v1';
const SAVE_DIALOG = 'حفظ الملف';
const note = (q) => ({ q, beats: 1, rest: false, seconds: 0.5, edited: false, cents: 0, conf: 1 });
const seeded = {
  lessons: { 'u0-l1': { status: 'done', completedAt: '2026-01-30T10:00:00.000Z' } },
  attempts: [{
    id: 1, exerciseId: 'u0-e8-play-do-major', instrumentId: 'oud', startedAt: '2026-01-30T10:05:00.000Z',
    score: 91, passed: true, verdicts: [],
  }],
  melodies: [
    { id: 'mabc', createdAt: '2026-01-30T10:10:00.000Z', nameAr: 'لحن أوّل', bpm: 90, notes: [note(120), note(124)] },
    { id: 'mabd', createdAt: '2026-01-30T10:11:00.000Z', nameAr: 'لحن ثانٍ', bpm: 72, notes: [note(138)] },
  ],
  sessions: [{ date: '2026-01-30', seconds: 600 }],
};

let session;
let home;
let documents;

before(async () => {
  home = freshHome();
  // The save dialog opens in the documents folder.
  documents = path.join(home, 'Documents');
  mkdirSync(documents);
  mkdirSync(path.join(home, 'config'));
  writeFileSync(path.join(home, 'config', 'user-dirs.dirs'), 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n');
  session = await openSession(home);
});
after(async () => {
  await session?.close();
});

/** Replaces the stored record (none: wipes it) and starts the page again, as at start-up. */
async function restartPageWith(driver, record) {
  await driver.executeScript(
    'localStorage.clear(); if (arguments[0]) localStorage.setItem(arguments[1], arguments[0]); location.reload();',
    record && JSON.stringify(record), STORE_KEY);
  await sleep(500);
  assert.ok(await waitFor(() => driver.executeScript('return !!document.querySelector("[data-nav]")'), 10000));
}

const storedRecord = async (driver) => JSON.parse(await driver.executeScript(`return localStorage.getItem('${STORE_KEY}')`));

function visibleDialog() {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', SAVE_DIALOG], { encoding: 'utf8' })
      .split('\n')[0];
  } catch {
    return ''; // xdotool exits non-zero when nothing matches
  }
}

/** Answers the save dialog from the keyboard: a list of xdotool key names and texts to type. */
async function answerSaveDialog(steps) {
  const dialog = await waitFor(visibleDialog, 10000, 100);
  assert.ok(dialog, 'the save dialog is shown');
  // Bounded: xdotool waits for ever when the focus never arrives.
  const xdotool = (args) => execFileSync('xdotool', args, { timeout: 10000 });
  xdotool(['windowfocus', '--sync', dialog]);
  for (const step of steps) {
    if (step.type) xdotool(['type', '--delay', '10', step.type]);
    else xdotool(['key', '--clearmodifiers', step.key]);
  }
  assert.ok(await waitFor(() => !visibleDialog(), 5000, 100), 'the save dialog closes');
}

async function exportBackup(driver) {
  await openScreen(driver, 'settings', '[data-card="data"]');
  const clicked = await driver.executeScript(`
    const button = [...document.querySelectorAll('[data-card="data"] button')]
      .find((b) => b.textContent.trim() === 'احفظ نسخة من تقدّمي');
    button?.click();
    return !!button;`);
  assert.ok(clicked, 'the export button is there');
}

/** The file once it is complete, parsed. */
const savedJson = (file) => waitFor(() => {
  try {
    return JSON.parse(readFileSync(file, 'utf8'));
  } catch {
    return undefined; // not there yet, or still being written
  }
}, 10000, 100);

const filesUnder = (folder) => readdirSync(folder, { recursive: true });

test('the backup is written where the student chooses in the save dialog, and nowhere when it is cancelled', async () => {
  const { driver } = session;
  await restartPageWith(driver, seeded);
  const suggested = `ludara-${new Date().toISOString().slice(0, 10)}.json`;
  const elsewhere = path.join(home, 'elsewhere');
  mkdirSync(elsewhere);
  const cases = [
    { name: 'the suggested name, accepted', steps: [{ key: 'Return' }], file: path.join(documents, suggested) },
    {
      name: 'a path of the student\'s own',
      steps: [{ key: 'ctrl+a' }, { type: path.join(elsewhere, 'my-copy.json') }, { key: 'Return' }],
      file: path.join(elsewhere, 'my-copy.json'),
    },
    { name: 'cancelled', steps: [{ key: 'Escape' }], file: null },
  ];
  for (const c of cases) {
    const before = [...filesUnder(documents), ...filesUnder(elsewhere)].length;
    await exportBackup(driver);
    await answerSaveDialog(c.steps);
    if (!c.file) {
      await sleep(1000);
      assert.equal(await driver.executeScript('return document.querySelector(\'[data-notice="data"]\')'), null, 'a cancelled save says nothing');
      assert.equal([...filesUnder(documents), ...filesUnder(elsewhere)].length, before, `${c.name}: nothing is written`);
      continue;
    }
    const backup = await savedJson(c.file);
    assert.ok(backup, `${c.name}: ${c.file} is written (found: ${filesUnder(home).join(', ')})`);
    // The page says where the file went, as the student chose it in the dialog.
    const notice = () => driver.executeScript('return document.querySelector(\'[data-card="data"] [data-notice="data"]\')?.textContent ?? ""');
    assert.ok(await waitFor(async () => (await notice()).includes(c.file), 5000), `${c.name}: the notice reads ${await notice()}`);
    assert.equal(backup.kind, 'ludara/backup');
    assert.equal(backup.version, 1);
    assert.ok(!Number.isNaN(Date.parse(backup.savedAt)));
    for (const [key, value] of Object.entries(seeded)) assert.deepEqual(backup.store[key], value, `${c.name}: ${key}`);
    assert.equal(backup.store.settings.refA4, 440, `${c.name}: the settings are in it too`);
  }
});

test('a saved backup opened through the page\'s file input restores a wiped store', async () => {
  const { driver } = session;
  const file = path.join(documents, `ludara-${new Date().toISOString().slice(0, 10)}.json`);
  const backup = await savedJson(file);
  assert.ok(backup, 'the backup of the test before is there');
  await restartPageWith(driver, null);
  assert.equal(await driver.executeScript(`return localStorage.getItem('${STORE_KEY}')`), null, 'the store is wiped');

  // Under WebDriver, WebKit hands a file input's chooser to the driver, which picks the file as a
  // student would in the open dialog.
  await driver.executeScript(`
    window.__opened = undefined;
    const input = document.createElement('input');
    input.type = 'file';
    input.id = 'e2e-open';
    input.accept = '.json,application/json';
    input.addEventListener('change', () => input.files[0].text().then((text) => (window.__opened = text)));
    document.body.prepend(input);`);
  await driver.findElement({ id: 'e2e-open' }).sendKeys(file);
  const opened = await waitFor(() => driver.executeScript('return window.__opened'), 10000);
  assert.ok(opened, 'the chosen file reached the page');
  const reread = JSON.parse(opened);
  assert.deepEqual(reread, backup);
  await restartPageWith(driver, reread.store);
  assert.deepEqual(await storedRecord(driver), backup.store, 'the store is as it was before it was wiped');
});

test('only what the page makes itself can be saved', async () => {
  const { driver } = session;
  let hits = 0;
  const server = http.createServer((req, res) => {
    hits += 1;
    res.end('from elsewhere');
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const cases = [
    { name: 'a blob of the page', href: 'URL.createObjectURL(new Blob(["blob"]))', saved: true },
    { name: 'inline data', href: '"data:text/plain,inline"', saved: true },
    { name: 'a file on another server', href: `"http://127.0.0.1:${server.address().port}/file"`, saved: false },
  ];
  try {
    for (const c of cases) {
      await driver.executeScript(`
        const link = document.createElement('a');
        link.href = ${c.href};
        link.download = 'e2e.txt';
        document.body.append(link);
        link.click();
        link.remove();`);
      if (c.saved) {
        await answerSaveDialog([{ key: 'Escape' }]);
      } else {
        await sleep(1500);
        assert.equal(visibleDialog(), '', `${c.name}: no save dialog`);
      }
    }
    assert.equal(hits, 0, 'nothing was fetched from the other server');
    assert.ok(!existsSync(path.join(documents, 'e2e.txt')));
    assert.ok(await driver.executeScript('return location.href.startsWith("ludara://app/")'), 'the page stayed');
  } finally {
    server.close();
  }
});

test('before a restore the Core keeps the present progress in the application\'s own data folder', async () => {
  const { driver } = session;
  await restartPageWith(driver, seeded);
  const backup = JSON.stringify({ kind: 'ludara/backup', version: 1, savedAt: new Date().toISOString(), store: await storedRecord(driver) }, null, 2);
  const kept = await invoke(driver, 'keep_progress_copy', { backup });
  assert.equal(kept.ok, true, kept.error);
  const folder = path.join(home, 'data', 'app.ludara.Ludara', 'backups');
  assert.equal(path.dirname(kept.value), folder);
  assert.match(path.basename(kept.value), /^ludara-before-restore-\d{4}-\d{2}-\d{2}-\d{6}\.json$/);
  assert.equal(readFileSync(kept.value, 'utf8'), backup);
  assert.equal(statSync(folder).mode & 0o777, 0o700);

  // Whatever is not a backup file is refused, and nothing more is written.
  const refused = await invoke(driver, 'keep_progress_copy', { backup: '#!/bin/sh\n' });
  assert.equal(refused.ok, false);
  assert.match(refused.error, /`backup`/);
  assert.deepEqual(readdirSync(folder), [path.basename(kept.value)]);
});
