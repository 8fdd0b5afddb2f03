import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  events, freshHome, invoke, openScreen, openSession, recordEvents, sleep, startListening, waitFor,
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

const isVoiced = (f) => f.f0 !== null && f.conf > 0.9;

// Plays A4 through the null sink and returns the median pitch the Core heard from its monitor.
// It waits for the tone to die away, so a late start never lets one tone bleed into the next.
async function heardA4(driver) {
  await driver.executeScript('window.__seen = []');
  const played = await invoke(driver, 'play_tone', { qIndex: 138, millis: 1200 });
  assert.equal(played.ok, true);
  const frames = await waitFor(async () => {
    const all = await events(driver, 'audio://pitch-frame');
    const voiced = all.filter(isVoiced);
    const lastVoiced = all.findLastIndex(isVoiced);
    return voiced.length > 20 && all.length - lastVoiced > 30 ? voiced : undefined;
  }, 8000, 100);
  assert.ok(frames, 'the tone was heard and ended');
  return median(frames.map((f) => f.f0));
}

test('the reference pitch chosen in settings reaches the Core', async () => {
  const { driver } = session;
  await recordEvents(driver);
  await openScreen(driver, 'settings', 'input[name=refA4]');
  await startListening(driver);

  for (const hz of [450, 430]) {
    await setReferencePitch(driver, hz);
    await sleep(300);
    const heard = await heardA4(driver);
    assert.ok(Math.abs(heard - hz) < 2, `A4 at ${hz} Hz was heard at ${heard} Hz`);
  }
  await invoke(driver, 'stop_listening', {});
});
