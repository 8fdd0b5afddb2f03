import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { freshHome, invoke, openSession, sleep, waitFor } from './harness.mjs';

let session;
before(async () => {
  session = await openSession(freshHome());
});
after(async () => {
  await session?.close();
});

// Records every event the page receives, as text so the payloads arrive exactly as sent.
const RECORD_EVENTS = `
  window.__seen = [];
  const previous = window.__ludaraDeliver;
  window.__ludaraDeliver = (batch) => {
    for (const [name, payload] of batch) window.__seen.push([name, JSON.stringify(payload)]);
    if (previous) previous(batch);
  };`;

async function eventsNamed(driver, name) {
  const seen = await driver.executeScript('return window.__seen');
  return seen.filter(([n]) => n === name).map(([, p]) => JSON.parse(p));
}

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
  const voiced = (await eventsNamed(driver, 'audio://pitch-frame'))
    .filter((f) => f.f0 !== null && f.conf > 0.9)
    .map((f) => f.f0);
  assert.ok(voiced.length > 20, `the tone was heard (${voiced.length} voiced frames)`);
  return median(voiced);
}

test('the reference pitch chosen in settings reaches the Core', async () => {
  const { driver } = session;
  await driver.executeScript(RECORD_EVENTS);
  await driver.executeScript('document.querySelector(\'[data-nav="settings"]\').click()');
  assert.ok(await waitFor(() => driver.executeScript('return !!document.querySelector("input[name=refA4]")'), 5000));

  assert.equal((await invoke(driver, 'start_listening', { device: null })).ok, true);
  const listening = await waitFor(async () =>
    (await eventsNamed(driver, 'audio://status')).find((s) => s.listening), 5000);
  assert.ok(listening, 'the microphone opened on the loopback');

  for (const hz of [450, 430]) {
    await setReferencePitch(driver, hz);
    await sleep(200);
    const heard = await heardA4(driver);
    assert.ok(Math.abs(heard - hz) < 2, `A4 at ${hz} Hz was heard at ${heard} Hz`);
  }
  await invoke(driver, 'stop_listening', {});
});
