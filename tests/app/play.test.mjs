import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { clickButton, events, freshHome, openSession, playFromOutside, recordEvents, startListening, waitFor } from './harness.mjs';

let session;
before(async () => {
  session = await openSession(freshHome());
});
after(async () => {
  await session?.close();
});

// C3 to C4, the major scale the exercise asks for, in quarter-tone steps.
const SCALE = [96, 100, 104, 106, 110, 114, 118, 120];

test('a played scale heard through the loopback is graded and its attempt stored', async () => {
  const { driver } = session;
  await recordEvents(driver);
  await driver.executeScript(
    'document.querySelector(\'.practice-item[data-exercise="u0-e8-play-do-major"]\').click()');
  assert.ok(await waitFor(() => driver.executeScript('return !!document.querySelector(".play-exercise")'), 5000));
  assert.ok(await clickButton(driver, '🎙 ابدأ'), 'the take starts');
  await startListening(driver);  // the screen opened the microphone; this waits for the Core to say so

  const notes = SCALE.map((qIndex, i) => ({ qIndex, atMillis: 300 + i * 750, millis: 600 }));
  await playFromOutside(notes);

  const stored = await waitFor(() => driver.executeScript(`
    const record = JSON.parse(localStorage.getItem('ludara/v1') ?? '{}');
    return (record.attempts ?? []).find((a) => a.exerciseId === 'u0-e8-play-do-major') ?? null;`), 20000, 250);
  const onsets = (await events(driver, 'audio://onset')).map((o) => `${o.t.toFixed(2)}:${o.strength.toFixed(0)}`).join(' ');
  const live = await driver.executeScript('return document.querySelector(".live-panel")?.textContent ?? "no live panel"');
  assert.ok(stored, `the graded take was stored as an attempt (onsets ${onsets}; ${live.slice(0, 80)})`);
  assert.equal(stored.instrumentId, 'oud');
  assert.equal(stored.passed, true, `score ${stored.score}`);
  assert.ok(stored.score >= 90, `score ${stored.score}`);
  const shown = await driver.executeScript('return document.querySelector(".play-exercise").textContent');
  assert.match(shown, new RegExp(String(stored.score).replace(/\d/g, (d) => '٠١٢٣٤٥٦٧٨٩'[d])));
});
