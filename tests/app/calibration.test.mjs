// The latency calibration of the settings screen in the real application, on the private sound
// server whose null sink loops back to the microphone: pressing "عايِر الآن" with the microphone
// off turns it on for the measurement, stores what it measured, and turns it off again.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { events, freshHome, openScreen, openSession, recordEvents, waitFor } from './harness.mjs';

let session;
before(async () => {
  session = await openSession(freshHome());
});
after(async () => {
  await session?.close();
});

const storedLatency = (driver) => driver.executeScript(
  "return (JSON.parse(localStorage.getItem('ludara/v1') || '{}').settings || {}).latencyMs ?? null");

test('calibrating from settings listens for the click, stores a plausible latency and stops listening', async () => {
  const { driver } = session;
  await recordEvents(driver);
  await openScreen(driver, 'settings', '[data-card="audio"] select');
  // The card's one button: "عايِر الآن", or "لحظة…" while it measures.
  const button = "document.querySelector('[data-card=\"audio\"] button')";
  assert.equal(await driver.executeScript(`return ${button}.textContent`), 'عايِر الآن');
  await driver.executeScript(`${button}.click()`);

  const result = await waitFor(async () => (await events(driver, 'audio://latency'))[0], 8000, 100);
  assert.ok(result, 'a latency event arrived');
  assert.equal(result.ok, true, 'the click was heard');
  // The null sink's round trip less half an analysis window: a few milliseconds, at times none.
  assert.ok(result.millis >= 0 && result.millis < 300, `measured ${result.millis} ms`);
  const released = await waitFor(() => driver.executeScript(`return !${button}.disabled`), 3000);
  assert.ok(released, 'the button is released');
  assert.equal(await storedLatency(driver), Math.round(result.millis), 'the measurement is the latency setting');

  const statuses = await waitFor(async () => {
    const seen = await events(driver, 'audio://status');
    return seen.length >= 2 && !seen.at(-1).listening ? seen : undefined;
  }, 3000);
  assert.ok(statuses, 'listening stopped after the measurement');
  assert.equal(statuses[0].listening, true, 'the calibration turned the microphone on');
  const warning = await driver.executeScript(
    "return document.querySelector('[data-card=\"audio\"] .notice.warning')?.textContent ?? null");
  assert.equal(warning, null);
});
