import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  events, freshHome, invoke, openScreen, openSession, recordEvents, sleep, startListening,
} from './harness.mjs';

let session;
before(async () => {
  session = await openSession(freshHome());
});
after(async () => {
  await session?.close();
});

async function setReferencePitch(driver, hz) {
  await driver.executeScript(`
    const input = document.querySelector('input[name=refA4]');
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    setValue.call(input, String(arguments[0]));
    input.dispatchEvent(new Event('input', { bubbles: true }));`, hz);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Plays A4 through the null sink and returns the median pitch the Core heard from its monitor.
async function heardA4(driver) {
  await driver.executeScript('window.__seen = []');
  const played = await invoke(driver, 'play_tone', { qIndex: 138, millis: 1200 });
  assert.equal(played.ok, true);
  await sleep(1500);
  const voiced = (await events(driver, 'audio://pitch-frame'))
    .filter((f) => f.f0 !== null && f.conf > 0.9)
    .map((f) => f.f0);
  assert.ok(voiced.length > 20, `the tone was heard (${voiced.length} voiced frames)`);
  return median(voiced);
}

test('the reference pitch chosen in settings reaches the Core', async () => {
  const { driver } = session;
  await recordEvents(driver);
  await openScreen(driver, 'settings', 'input[name=refA4]');
  await startListening(driver);

  for (const hz of [450, 430]) {
    await setReferencePitch(driver, hz);
    await sleep(200);
    const heard = await heardA4(driver);
    assert.ok(Math.abs(heard - hz) < 2, `A4 at ${hz} Hz was heard at ${heard} Hz`);
  }
  await invoke(driver, 'stop_listening', {});
});
