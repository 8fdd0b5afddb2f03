// What the student built up survives the ways a run ends in the real application.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  closeMainWindow, freshHome, invoke, openScreen, openSession, processEnds, recordEvents, sleep, startListening, waitFor,
} from './harness.mjs';

const storedSeconds = (driver) => driver.executeScript(`
  const record = JSON.parse(localStorage.getItem('ludara/v1') ?? '{}');
  return (record.sessions ?? []).reduce((sum, s) => sum + s.seconds, 0);`);

for (const { name, tone } of [{ name: 'in silence', tone: false }, { name: 'with a tone playing', tone: true }]) {
  test(`free play's listening ${name} is kept when the main window is closed`, async () => {
    const home = freshHome();
    let session = await openSession(home);
    let listened;
    try {
      const { driver } = session;
      await recordEvents(driver);
      await openScreen(driver, 'freeplay', '.screen.freeplay');
      const clicked = await driver.executeScript(`
        const button = [...document.querySelectorAll('.screen.freeplay button')].find((b) => b.textContent.trim() === '🎙 ابدأ');
        button?.click();
        return !!button;`);
      assert.ok(clicked, 'the start button is there');
      await startListening(driver); // the screen opened the microphone; this waits for the Core to say so
      const started = Date.now();
      if (tone) assert.equal((await invoke(driver, 'play_tone', { qIndex: 138, millis: 4000 })).ok, true);
      await sleep(6500);
      const app = session.appPid();
      closeMainWindow(app);
      listened = (Date.now() - started) / 1000;
      assert.ok(await processEnds(app, 5000), 'the application ended');
    } finally {
      await session.close();
    }
    session = await openSession(home);
    try {
      const kept = await storedSeconds(session.driver);
      // The page writes the running time down every few seconds, so a close loses at most those.
      assert.ok(kept >= 5 && kept <= Math.ceil(listened), `${kept} s kept of about ${listened} s listened`);
    } finally {
      await session.close();
    }
  });
}
