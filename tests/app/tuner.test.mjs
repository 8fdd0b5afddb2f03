import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { freshHome, invoke, openScreen, openSession, recordEvents, sleep, waitFor } from './harness.mjs';

let session;
before(async () => {
  session = await openSession(freshHome());
});
after(async () => {
  await session?.close();
});

const fromArabicDigits = (text) => text.replace(/[٠-٩]/g, (d) => String(d.charCodeAt(0) - 0x0660));

test('the tuner reads an open oud course played a few cents sharp into the loopback', async () => {
  const { driver } = session;
  await recordEvents(driver);
  await openScreen(driver, 'tuner', '.start-stop');
  await driver.executeScript('document.querySelector(".start-stop").click()');
  assert.ok(await waitFor(() => driver.executeScript(
    'return document.querySelector(".start-stop").getAttribute("aria-pressed") === "true"'), 5000));

  // The Core plays at A4 = 442 Hz while the tuner still measures against the settings' 440, so
  // the open G course (G3) sounds 1200 × log2(442/440) ≈ +7.9 cents sharp.
  assert.equal((await invoke(driver, 'set_reference_pitch', { hz: 442 })).ok, true);
  assert.equal((await invoke(driver, 'play_tone', { qIndex: 110, millis: 3000 })).ok, true);

  // The needle moves with every frame; read it the way a student would, over a second.
  const cents = [];
  const end = Date.now() + 2500;
  while (Date.now() < end) {
    const shown = await driver.executeScript(`return {
      note: document.querySelector('.note-big')?.textContent,
      line: document.querySelector('.reading-line')?.textContent }`);
    const m = /([+−])(\d+)/.exec(fromArabicDigits(shown.line ?? ''));
    if (shown.note === 'صول' && m) cents.push((m[1] === '−' ? -1 : 1) * Number(m[2]));
    await sleep(100);
  }
  assert.ok(cents.length >= 5, `the tuner showed صول (${cents.length} readings)`);
  const settled = [...cents].sort((a, b) => a - b)[Math.floor(cents.length / 2)];
  assert.ok(settled >= 6 && settled <= 10, `deviation ${settled} cents (readings ${cents.join(', ')})`);
});
