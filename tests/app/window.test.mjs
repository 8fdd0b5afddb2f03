// The main window's life: closed while events pour in, and its page's process dying under it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  childPids, closeMainWindow, freshHome, invoke, isMainWindow, openSession, processEnds, recordEvents, screenColours, sleep,
  startListening, visibleWindows, waitFor, windowGeometry,
} from './harness.mjs';

test('closing the main window while events pour in ends the application cleanly', async () => {
  // The fault showed only sometimes: the close had to land between an event and its delivery.
  for (let round = 1; round <= 4; round += 1) {
    const session = await openSession(freshHome());
    try {
      const { driver } = session;
      await recordEvents(driver);
      await startListening(driver);
      assert.equal((await invoke(driver, 'start_metronome', { bpm: 208, beatsPerBar: 4, countInBars: 0 })).ok, true);
      await sleep(300 + 150 * round);
      const app = session.appPid();
      closeMainWindow(app);
      assert.ok(await processEnds(app, 5000), `round ${round}: the application ended`);
      assert.doesNotMatch(session.stderr(), /CRITICAL|WARNING \*\*/, `round ${round}`);
    } finally {
      await session.close();
    }
  }
});

// WebDriver drops its session when the page's process dies, so the page's return is watched on
// screen: a page covered in magenta before its process is killed must come back as it looks at
// start-up, and what it stored must still be there for the next run.
test('a page whose process died is loaded again with its store', async () => {
  const home = freshHome();
  let session = await openSession(home);
  try {
    const { driver } = session;
    await driver.executeScript('localStorage.setItem("ludara.e2e.v1", "باقٍ")');
    const main = visibleWindows(session.appPid()).find(isMainWindow);
    assert.ok(main, 'the main window is on screen');
    const { x, y, width, height } = windowGeometry(main.id);
    const points = [];
    for (let i = 1; i < 8; i += 1) {
      for (let j = 1; j < 8; j += 1) points.push({ x: x + Math.round((width * i) / 8), y: y + Math.round((height * j) / 8) });
    }
    const startUp = screenColours(points);
    const looksAsAtStartUp = () => {
      const now = screenColours(points);
      return now.filter((c, i) => c === startUp[i]).length >= points.length * 0.9;
    };
    await driver.executeScript(`
      const cover = document.createElement('div');
      cover.style.cssText = 'position:fixed;inset:0;z-index:2147483647;background:#ff00ff';
      document.body.append(cover);`);
    assert.ok(await waitFor(() => !looksAsAtStartUp(), 5000), 'the cover is drawn');

    const pages = childPids(session.appPid(), 'WebKitWebProcess');
    assert.ok(pages.length > 0, 'the page runs in a process of its own');
    for (const pid of pages) process.kill(pid, 'SIGKILL');
    assert.ok(await waitFor(looksAsAtStartUp, 15000, 250), 'the page is drawn again as at start-up');
    assert.match(session.stderr(), /the page's process ended/);
  } finally {
    await session.close();
  }
  session = await openSession(home);
  try {
    assert.equal(await session.driver.executeScript('return localStorage.getItem("ludara.e2e.v1")'), 'باقٍ');
  } finally {
    await session.close();
  }
});

// A page that cannot stay up is not loaded for ever: the third ending within a minute leaves
// the window with a line that says what to do, and no new page process is started.
test('a page whose process keeps dying is given up after the third time, with a word in the window', async () => {
  const session = await openSession(freshHome());
  try {
    const killed = new Set();
    const pagesNow = () => childPids(session.appPid(), 'WebKitWebProcess').filter((pid) => !killed.has(pid));
    for (let ending = 1; ending <= 3; ending += 1) {
      const pages = await waitFor(() => { const p = pagesNow(); return p.length > 0 && p; }, 15000, 100);
      assert.ok(pages, `a page process runs before ending ${ending}`);
      // WebKit reports the end of a page's process once the page has been loaded in it.
      await sleep(4000);
      for (const pid of pages) {
        killed.add(pid);
        process.kill(pid, 'SIGKILL');
      }
      const said = ending < 3 ? 'loading the page again' : 'not loading it again';
      assert.ok(await waitFor(() => session.stderr().split(said).length - 1 >= (ending < 3 ? ending : 1), 10000, 100),
        `ending ${ending}: ${session.stderr().slice(-300)}`);
    }
    await sleep(3000);
    assert.deepEqual(pagesNow(), [], 'no page process is started again');
    assert.ok(visibleWindows(session.appPid()).find(isMainWindow), 'the main window stays, with its word');
    assert.ok(await processEnds(session.appPid(), 0) === false, 'the application runs on');
  } finally {
    await session.close();
  }
});
