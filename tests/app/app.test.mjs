import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import http from 'node:http';
import { after, before, describe, test } from 'node:test';
import {
  appBinary, eventTexts, freshHome, invoke, isMainWindow, openSession, recordEvents, startApp, visibleWindows, waitFor,
} from './harness.mjs';

const isSplash = (w) => w.width === 880 && w.height === 480;

test('the splash shows first and hands over to the main window when the page is ready', async () => {
  const started = Date.now();
  const app = startApp(freshHome());
  try {
    const splash = await waitFor(() => visibleWindows(app.pid).find(isSplash), 8000, 100);
    assert.ok(splash, 'the splash window appears');
    const splashAt = Date.now() - started;
    assert.ok(!visibleWindows(app.pid).some(isMainWindow), 'the main window stays hidden behind the splash');

    const main = await waitFor(() => {
      const shown = visibleWindows(app.pid);
      return shown.some(isMainWindow) && !shown.some(isSplash);
    }, 15000, 100);
    const readyAt = Date.now() - started;
    assert.ok(main, 'the main window replaces the splash');
    // The fallback would only fire at 10 s: an earlier swap means the page said it was ready.
    assert.ok(readyAt < 9000, `hand-off after ${readyAt} ms came from the fallback, not from ready`);
    console.log(`start-up: splash visible after ${splashAt} ms, main window after ${readyAt} ms`);
  } finally {
    app.kill();
  }
});

test('without a display the application says so in Arabic and exits', () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const run = spawnSync(appBinary, [], { env, encoding: 'utf8', timeout: 20000 });
  assert.equal(run.status, 1);
  assert.match(run.stderr, /^تعذّر تشغيل التطبيق: .*no display/m);
});

describe('inside the main window', () => {
  let session;
  let home;
  before(async () => {
    home = freshHome();
    session = await openSession(home);
  });
  after(async () => {
    await session?.close();
  });

  test('commands answer, and unknown or mistyped ones are refused', async () => {
    const { driver } = session;
    const cases = [
      { command: 'ready', args: {}, expect: { ok: true, value: null } },
      { command: 'ready', args: {}, expect: { ok: true, value: null } },
      { command: 'no_such_command', args: {}, refused: /unknown command `no_such_command`/ },
      { command: 'play_tone', args: { qIndex: 138, millis: 2.5 }, refused: /`millis`.*`play_tone`.*fractional/ },
      { command: 'play_tone', args: { millis: 200 }, refused: /`qIndex`.*missing/ },
      { command: 'set_reference_pitch', args: { hz: null }, refused: /`hz`/ },
    ];
    for (const c of cases) {
      const result = await invoke(driver, c.command, c.args);
      if (c.refused) {
        assert.equal(result.ok, false, `${c.command} is refused`);
        assert.match(result.error, c.refused);
      } else {
        assert.deepEqual(result, c.expect, c.command);
      }
    }
    const devices = await invoke(driver, 'list_input_devices', {});
    assert.equal(devices.ok, true);
    assert.ok(Array.isArray(devices.value));
  });

  test('events reach the page in the order they were emitted', async () => {
    const { driver } = session;
    await recordEvents(driver);
    const seenOf = (name) => eventTexts(driver, name);
    const run = async (command, args = {}) =>
      assert.deepEqual(await invoke(driver, command, args), { ok: true, value: null }, command);
    await run('stop_listening');
    await run('start_metronome', { bpm: 300, beatsPerBar: 0, countInBars: 0 });
    const ticks = await waitFor(async () => (await seenOf('audio://metronome-tick')).length > 0, 5000);
    assert.ok(ticks, 'the metronome ticks while it runs');
    await run('stop_metronome');
    const statuses = await waitFor(async () => {
      const only = await seenOf('audio://status');
      return only.length >= 3 ? only : undefined;
    }, 5000);
    assert.ok(statuses, 'three status events arrive');
    // Compared as text: the payload's key order is part of what the page is promised.
    assert.match(statuses[0], /^\{"listening":false,"metronome":false,"sampleRate":0,"deviceName":null,"messageAr":null\}$/);
    assert.deepEqual(statuses.map((text) => JSON.parse(text)).map((s) => [s.listening, s.metronome, s.messageAr]), [
      [false, false, null],
      [false, true, null],
      [false, false, null],
    ]);
  });

  // Port 80 of ipc.localhost (which resolves to this machine) is the address an old policy let
  // the page reach; it needs a listener on port 80, which only root may open.
  const foreignHosts = [
    { name: 'a server on 127.0.0.1', host: '127.0.0.1', port: 0 },
    { name: 'port 80 of ipc.localhost', host: 'ipc.localhost', port: 80 },
  ];
  for (const { name, host, port } of foreignHosts) {
    test(`the page cannot reach ${name}`, async (t) => {
      let hits = 0;
      const server = http.createServer((req, res) => {
        hits += 1;
        res.setHeader('Access-Control-Allow-Origin', '*');
        res.end('{}');
      });
      const listening = await new Promise((resolve) => {
        server.once('error', () => resolve(false));
        server.listen(port, '127.0.0.1', () => resolve(true));
      });
      if (!listening) return t.skip(`cannot listen on port ${port} here`);
      const url = `http://${host}:${server.address().port}/probe`;
      try {
        const result = await session.driver.executeAsyncScript(
          `const done = arguments[arguments.length - 1];
           fetch(arguments[0]).then(() => done('fetched'), (e) => done('refused: ' + e));`,
          url,
        );
        assert.match(result, /^refused/);
        assert.equal(hits, 0, 'no request left the page');
        const origin = await session.driver.executeScript('return location.protocol + "//" + location.host');
        assert.equal(origin, 'ludara://app');
      } finally {
        server.close();
      }
    });
  }

  test('local storage survives a restart', async () => {
    await session.driver.executeScript('localStorage.setItem("ludara.e2e.v1", "محفوظ")');
    await session.close();
    session = await openSession(home);
    const kept = await session.driver.executeScript('return localStorage.getItem("ludara.e2e.v1")');
    assert.equal(kept, 'محفوظ');
  });
});
