// The account and community features of the real application against the reference service
// over HTTPS: signing in through the form, the token kept in the desktop's keyring and nowhere
// under HOME, friends, a room shared by two running applications, an update found, fetched and
// verified, a suspended account, and the camera assist sending one frame only on the student's press.
// tests/community/run_community.sh builds an application that
// calls a service it starts, opens the accounts and names them here; without it these tests skip.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import { clickButton, freshHome, invoke, openScreen, openSession, sleep, waitFor } from './harness.mjs';

const admin = process.env.LUDARA_COMMUNITY_ADMIN;
const db = process.env.LUDARA_COMMUNITY_DB;
const releases = process.env.LUDARA_COMMUNITY_RELEASES;
const serviceLog = process.env.LUDARA_COMMUNITY_LOG;
const skip = admin === undefined ? 'run through tests/community/run_community.sh' : false;

const password = (who) => `community-test-${who}`;
const accountKey = 'ludara.account.token.v1';

function adminTool(...args) {
  return execFileSync(admin, ['--db', db, ...args], { encoding: 'utf8' });
}

/** Types into a React-controlled field as the student would. */
async function type(driver, selector, text) {
  await driver.executeScript(`
    const input = document.querySelector(arguments[0]);
    const setValue = Object.getOwnPropertyDescriptor(input.constructor.prototype, 'value').set;
    setValue.call(input, arguments[1]);
    input.dispatchEvent(new Event('input', { bubbles: true }));`, selector, text);
}

const present = (driver, selector) => driver.executeScript('return !!document.querySelector(arguments[0])', selector);
const textOf = (driver, selector) => driver.executeScript('return document.querySelector(arguments[0])?.textContent ?? null', selector);

async function waitForSelector(driver, selector, ms = 10000) {
  assert.ok(await waitFor(() => present(driver, selector), ms, 100), `${selector} appeared`);
}

/** Signs in through the rooms screen's form and waits for the lobby. */
async function signIn(driver, who) {
  await openScreen(driver, 'rooms', '[data-screen="rooms"]');
  await waitForSelector(driver, 'form[data-form="signIn"]');
  await type(driver, 'input[name=username]', `  ${who} `);
  await type(driver, 'input[name=password]', password(who));
  assert.equal(await clickButton(driver, 'ادخل', 'form[data-form="signIn"] button'), true);
  await waitForSelector(driver, '[data-card="friends"]');
}

/** The account record as the Core's credential store hands it back. */
async function storedRecord(driver) {
  const answer = await invoke(driver, 'credential_read', { key: accountKey });
  assert.equal(answer.ok, true, answer.error);
  return answer.value === null ? null : JSON.parse(answer.value);
}

function filesHolding(folder, needle) {
  const found = [];
  for (const entry of readdirSync(folder, { withFileTypes: true, recursive: true })) {
    if (!entry.isFile()) continue;
    const file = path.join(entry.parentPath ?? entry.path, entry.name);
    if (readFileSync(file).includes(needle)) found.push(file);
  }
  return found;
}

/** Runs `body` with the session bus out of reach of the applications started meanwhile. */
async function withoutSessionBus(body) {
  const bus = process.env.DBUS_SESSION_BUS_ADDRESS;
  process.env.DBUS_SESSION_BUS_ADDRESS = 'unix:path=/nonexistent/ludara-bus';
  try {
    return await body();
  } finally {
    process.env.DBUS_SESSION_BUS_ADDRESS = bus;
  }
}

/**
 * gnome-keyring on this test's D-Bus session, its login keyring created and unlocked with a
 * password, under a HOME of its own; it ends with the session.
 */
async function startKeyring() {
  const home = mkdtempSync(path.join(os.tmpdir(), 'ludara-keyring-'));
  mkdirSync(path.join(home, 'run'), { mode: 0o700 });
  execFileSync('gnome-keyring-daemon', ['--unlock', '--components=secrets'], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_RUNTIME_DIR: path.join(home, 'run') },
    input: 'ludara-test-password',
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  const owned = () => execFileSync('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
    'org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.secrets'], { encoding: 'utf8' }).includes('boolean true');
  assert.ok(await waitFor(owned, 10000, 100), 'the keyring is on the bus');
}

// The account that holds the assist grant (run_community.sh opens it so).
const assistant = 'hala';
const askText = 'لماذا لا تنضبط الصورة؟';

/**
 * What reached the service of the camera assist: the statuses of the calls its log lists, and the
 * questions its quotas counted for the account and in all (a question is counted only once its
 * frame has been read as a JPEG image).
 */
function serviceSawAssist() {
  const calls = readFileSync(serviceLog, 'utf8').split('\n')
    .map((line) => / POST \/api\/assist (\d+)$/.exec(line)?.[1]).filter((status) => status !== undefined);
  const sql = (query) => execFileSync('sqlite3', ['-readonly', db, query], { encoding: 'utf8' }).trim();
  // The service keys its counters by a digest of what they count, never by the raw text.
  const counted = (kind, key) => Number(sql(
    `SELECT coalesce(sum(hits), 0) FROM rate_counters WHERE bucket = '${kind}:${createHash('sha256').update(key).digest('hex')}'`));
  return {
    calls,
    forAccount: counted('assist', sql(`SELECT id FROM accounts WHERE username = '${assistant}'`)),
    inAll: counted('assist', ''),
  };
}

/** Width and height from a JPEG image's frame header. */
function jpegSize(bytes) {
  for (let at = 2; at + 9 < bytes.length; at += 2 + bytes.readUInt16BE(at + 2)) {
    const marker = bytes[at + 1];
    if (marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker)) {
      return [bytes.readUInt16BE(at + 7), bytes.readUInt16BE(at + 5)];
    }
  }
  return null;
}

/** From now on, keeps what the page hands the Core for the camera assist and the Core's reply. */
async function recordAssistCalls(driver) {
  // The handler's own postMessage is the prototype's: the page's channel finds it there on each call.
  const watched = await driver.executeScript(`
    window.__assist = [];
    const proto = Object.getPrototypeOf(window.webkit.messageHandlers.ludara);
    const post = proto.postMessage;
    proto.postMessage = function watching(text) {
      const answer = post.call(this, text);
      const message = JSON.parse(text);
      if (message.command === 'assist_setup') {
        const call = { args: message.args, reply: null };
        window.__assist.push(call);
        answer.then((reply) => { call.reply = reply; }, (err) => { call.reply = { refused: String(err) }; });
      }
      return answer;
    };
    return window.webkit.messageHandlers.ludara.postMessage.name;`);
  assert.equal(watched, 'watching', 'the page\'s channel to the Core is watched');
}

const mirrorState = (driver) => driver.executeScript(
  'return document.querySelector(".mirror-panel")?.getAttribute("data-mirror") ?? null');

/**
 * An application signed in to the assist account (for its run only), the assist card read in the
 * settings and the camera running in free play; answers the session and when the camera ran.
 */
async function assistOnCamera() {
  const session = await withoutSessionBus(() => openSession(freshHome()));
  try {
    const { driver } = session;
    await signIn(driver, assistant);
    await recordAssistCalls(driver);
    await openScreen(driver, 'settings', '[data-card="assist"]');
    assert.equal(await driver.executeScript(`return document.querySelector('[data-card="assist"]').dataset.granted`), 'true');
    assert.match(await textOf(driver, '[data-card="assist"] .notice.warning'), /لا تُرسَل صورة إلا بضغطة منك/);
    await driver.executeScript(`
      const toggle = document.querySelector('[data-card="mirror"] input[role="switch"]');
      if (!toggle.checked) toggle.click();`);
    await openScreen(driver, 'freeplay', '.mirror-panel');
    assert.ok(await clickButton(driver, 'شغّل الكاميرا'), 'the switch-on button');
    assert.ok(await waitFor(async () => (await mirrorState(driver)) === 'running', 30000, 100), 'the camera runs');
    return { session, runningAt: Date.now() };
  } catch (err) {
    await session.close();
    throw err;
  }
}

/**
 * Waits for the assist block to offer its question about the light, and checks the offer. The
 * synthetic camera's picture is dim and shows no hands; the light is judged on an average that
 * starts bright, so "light" becomes the first failing check some seconds after the camera runs,
 * and the wait starts again then (an offer about the distance before it is hidden again).
 */
async function assistOffered(driver, runningAt) {
  const firstFailing = () => driver.executeScript(`return document.querySelector('[data-check][data-ok="false"]')?.dataset.check ?? null`);
  const shownAt = await waitFor(async () =>
    (await present(driver, '[data-part="assist"]')) && (await firstFailing()) === 'light' && Date.now(), 60000, 100);
  assert.ok(shownAt, `the assist block was offered about the light (first failing: ${await firstFailing()})`);
  // The wait starts no sooner than the camera runs.
  assert.ok(shownAt - runningAt >= 11500, `offered ${shownAt - runningAt} ms after the camera ran`);
  const offer = await driver.executeScript(`
    const block = document.querySelector('[data-part="assist"]');
    return [block.dataset.assist, block.dataset.block, block.querySelector('button').disabled, block.querySelector('.row span').textContent];`);
  assert.deepEqual(offer, ['ready', 'idle', false, 'سيُرسَل إطار واحد من الكاميرا إلى المساعد الخارجي']);
}

describe('the community against the reference service', { skip }, () => {
  test('without a keyring the sign-in holds for the run, the form says so and nothing is written', async () => {
    const home = freshHome();
    await withoutSessionBus(async () => {
      const session = await openSession(home);
      try {
        const { driver } = session;
        await openScreen(driver, 'rooms', '[data-screen="rooms"]');
        await waitForSelector(driver, '[data-keyring="missing"]');
        await signIn(driver, 'amal');
        const record = await storedRecord(driver);
        assert.equal(record.account.username, 'amal');
        assert.deepEqual(filesHolding(home, record.raw), []);
      } finally {
        await session.close();
      }
      const again = await openSession(home);
      try {
        await openScreen(again.driver, 'rooms', '[data-screen="rooms"]');
        await waitForSelector(again.driver, 'form[data-form="signIn"]');
      } finally {
        await again.close();
      }
    });
  });

  describe('with a keyring', () => {
    const amalHome = freshHome();
    // The keyring is the desktop's, shared by every HOME on the bus: a second account at the same
    // time is signed in without it, for its run only.
    const signedInBadr = async () => {
      const session = await withoutSessionBus(() => openSession(freshHome()));
      await signIn(session.driver, 'badr');
      return session;
    };
    before(async () => {
      await startKeyring();
    });

    test('a sign-in through the form keeps the token in the keyring only, and holds after a restart', async () => {
      const first = await openSession(amalHome);
      let raw;
      try {
        await signIn(first.driver, 'amal');
        assert.equal(await present(first.driver, '[data-keyring="missing"]'), false);
        assert.equal((await invoke(first.driver, 'credential_keyring', {})).value, true);
        raw = (await storedRecord(first.driver)).raw;
        assert.match(raw, /^[0-9a-f]{64}$/);
      } finally {
        await first.close();
      }
      assert.deepEqual(filesHolding(amalHome, raw), []);
      const again = await openSession(amalHome);
      try {
        await openScreen(again.driver, 'rooms', '[data-screen="rooms"]');
        await waitForSelector(again.driver, '[data-card="friends"]');
        assert.equal((await storedRecord(again.driver)).raw, raw);
      } finally {
        await again.close();
      }
    });

    test('a friend request between two accounts, accepted', async () => {
      const amal = await openSession(amalHome);
      try {
        await openScreen(amal.driver, 'rooms', '[data-card="friends"]');
        await type(amal.driver, 'input[name=friend]', ' badr ');
        assert.equal(await clickButton(amal.driver, 'أضف', '[data-card="friends"] button'), true);
        await waitForSelector(amal.driver, '[data-friends="sent"]');
      } finally {
        await amal.close();
      }
      const badr = await signedInBadr();
      try {
        await waitForSelector(badr.driver, '[data-requester="amal"]');
        assert.equal(await clickButton(badr.driver, 'اقبل', '[data-requester="amal"] button'), true);
        assert.ok(await waitFor(async () => (await textOf(badr.driver, '[data-friends="list"]')) === 'أصدقاؤك: أمل', 10000, 100));
        assert.equal(await present(badr.driver, '[data-requester="amal"]'), false);
      } finally {
        await badr.close();
      }
    });

    test('two applications in one challenge room see each other, share one countdown and rank their scores', async () => {
      const amal = await openSession(amalHome);
      let badr;
      try {
        badr = await signedInBadr();
        await openScreen(amal.driver, 'rooms', '[data-card="open-room"]');
        await amal.driver.executeScript(`document.querySelector('input[name=kind][value=challenge]').click()`);
        assert.equal(await clickButton(amal.driver, 'افتح', '[data-card="open-room"] button'), true);
        await waitForSelector(amal.driver, '[data-room]');
        const code = await amal.driver.executeScript(`return document.querySelector('[data-room]').dataset.room`);

        await type(badr.driver, 'input[name=code]', ` ${code.toLowerCase()} `);
        assert.equal(await clickButton(badr.driver, 'ادخل', '[data-card="enter-room"] button'), true);
        for (const { driver } of [amal, badr]) {
          await waitForSelector(driver, '[data-member="amal"]');
          await waitForSelector(driver, '[data-member="badr"]');
        }

        assert.equal(await clickButton(amal.driver, 'ابدأ العدّ', '[data-card="room"] button'), true);
        const countdowns = await Promise.all([amal, badr].map(({ driver }) =>
          waitFor(() => driver.executeScript(`return Number(document.querySelector('[data-countdown]')?.dataset.countdown) || 0`), 5000, 50)));
        assert.ok(countdowns.every((n) => n > 0), `both count down: ${countdowns}`);
        assert.ok(Math.abs(countdowns[0] - countdowns[1]) <= 1, `one countdown: ${countdowns}`);

        for (const [session, score] of [[amal, 80], [badr, 95]]) {
          const { raw } = await storedRecord(session.driver);
          const answer = await invoke(session.driver, 'room_poll', { token: raw, body: { code, score } });
          assert.equal(answer.ok && answer.value.ok, true, JSON.stringify(answer));
        }
        for (const { driver } of [amal, badr]) {
          const ranks = await waitFor(async () => {
            const rows = await driver.executeScript(`return [...document.querySelectorAll('[data-member]')].map((m) =>
              [m.dataset.member, m.querySelector('[data-rank]')?.dataset.rank ?? null, m.querySelector('[data-score]')?.textContent ?? null])`);
            return rows.every(([, rank]) => rank !== null) ? rows : undefined;
          }, 5000, 100);
          assert.deepEqual(ranks, [['badr', '1', '95'], ['amal', '2', '80']]);
        }
      } finally {
        await amal.close();
        await badr?.close();
      }
    });

    test('an update is found, fetched with its progress shown, verified and revealed', async () => {
      const file = 'ludara-0.3.1-linux-x86_64.tar.gz';
      const bytes = Buffer.alloc(4 * 1024 * 1024, 7);
      writeFileSync(path.join(releases, file), bytes);
      writeFileSync(path.join(releases, 'release.json'), JSON.stringify({
        version: '0.3.1', notes: 'إصلاحات', files: { 'linux-x86_64': file },
      }));
      const home = freshHome();
      const session = await openSession(home);
      try {
        const { driver } = session;
        await openScreen(driver, 'settings', '[data-card="update"]');
        await driver.executeScript(`document.querySelector('[data-update="check"]').scrollIntoView()`);
        assert.equal(await clickButton(driver, 'تحقّق من وجود تحديث', '[data-card="update"] button'), true);
        await waitForSelector(driver, '[data-update="download"]');
        const whileFetching = await driver.executeAsyncScript(`
          const done = arguments[arguments.length - 1];
          const button = document.querySelector('[data-update="download"]');
          button.click();
          setTimeout(() => done([button.textContent, button.disabled]), 0);`);
        assert.deepEqual(whileFetching, ['جارٍ التنزيل والتحقّق…', true]);
        await waitForSelector(driver, '[data-update="verified"]', 30000);

        // The Core saves what it verified in its own folder of the user's cache, by the file's name.
        const downloaded = path.join(home, 'cache', 'app.ludara.Ludara', 'updates', file);
        assert.ok(readFileSync(downloaded).equals(bytes));
        const revealed = await invoke(driver, 'reveal_file', { path: downloaded });
        assert.equal(revealed.ok && revealed.value.ok, true, JSON.stringify(revealed));
        rmSync(downloaded);
      } finally {
        await session.close();
      }
    });

    test('a suspended account sends the student back to the sign-in form with its message', async () => {
      adminTool('suspend', 'amal');
      const session = await openSession(amalHome);
      try {
        const { driver } = session;
        // The screen may hear of the suspension from its own first call, before or while "افتح" is
        // pressed: either way the sign-in form takes the screen.
        await openScreen(driver, 'rooms', '[data-card="open-room"], form[data-form="signIn"]');
        await driver.executeScript(`document.querySelector('input[name=kind][value=free]')?.click()`);
        await clickButton(driver, 'افتح', '[data-card="open-room"] button');
        await waitForSelector(driver, 'form[data-form="signIn"]');
        const message = await waitFor(() => textOf(driver, 'form[data-form="signIn"] [role="alert"]'), 5000, 100);
        assert.equal(message, 'هذا الحساب موقوف. تواصل مع إدارة لودارا.');
      } finally {
        await session.close();
      }
    });
  });

  // Each in an application of its own: WebKit's media pipeline has deadlocked its web process
  // when the camera was started again in one page. The one not pressed runs first, so the
  // service has seen nothing of the assist before it.
  describe('the camera assist', () => {
    test('offered but never pressed, the assist sends nothing', async () => {
      const { session, runningAt } = await assistOnCamera();
      try {
        const { driver } = session;
        await assistOffered(driver, runningAt);
        await sleep(5000);
        assert.equal(await driver.executeScript(`return document.querySelector('[data-part="assist"]')?.dataset.block`), 'idle');
        assert.ok(await clickButton(driver, 'أوقف الكاميرا'));
        assert.deepEqual(await driver.executeScript('return window.__assist'), []);
      } finally {
        await session.close();
      }
      assert.deepEqual(serviceSawAssist(), { calls: [], forAccount: 0, inAll: 0 });
    });

    test('pressed, one frame goes to the service and its diagnosis is shown', async () => {
      const { session, runningAt } = await assistOnCamera();
      try {
        const { driver } = session;
        await assistOffered(driver, runningAt);
        assert.ok(await clickButton(driver, askText, '[data-part="assist"] button'));
        await waitForSelector(driver, '[data-part="assist"][data-block="answered"]', 45000);
        const [call, ...more] = await driver.executeScript('return window.__assist');
        assert.equal(more.length, 0, 'one question');
        const { frameBase64, quality, failing, instrument } = call.args;

        // The frame: a JPEG image of the camera's picture, at most 512 pixels wide.
        const frame = Buffer.from(frameBase64, 'base64');
        assert.equal(frame.toString('base64'), frameBase64, 'standard Base64 without a prefix');
        assert.deepEqual([...frame.subarray(0, 2), ...frame.subarray(-2)], [0xff, 0xd8, 0xff, 0xd9]);
        const [width, height] = await driver.executeScript(
          'const c = document.querySelector(".mirror-view canvas"); return [c.width, c.height]');
        const sentWidth = Math.min(512, width);
        assert.deepEqual(jpegSize(frame), [sentWidth, Math.round((height * sentWidth) / width)]);
        assert.equal(instrument, 'oud');
        assert.equal(failing, 'light');

        // The numbers sent are a dark picture, the service's first rule: it is sure, and says what it saw.
        assert.ok(quality.luminance < 0.18, JSON.stringify(quality));
        assert.equal(call.reply.ok, true, JSON.stringify(call.reply));
        assert.deepEqual(call.reply.body.diagnosis, {
          confident: true, cause: 'dark', saw_ar: 'الصورة معتمة: شدّة الإضاءة أقل من الحدّ الذي يحتاجه تتبّع اليدين.',
        });
        const shown = await driver.executeScript(`
          const block = document.querySelector('[data-part="assist"]');
          const fix = block.querySelector('.assist-fix');
          return [fix.dataset.cause, fix.textContent, block.querySelector('[data-part="assist-saw"]')?.textContent ?? null,
            block.dataset.assist, block.querySelector('button').disabled];`);
        // A second question waits twenty seconds.
        assert.deepEqual(shown, ['dark', 'الضوء غير كافٍ في الغرفة — أضِف مصدر ضوء يقع على يديك',
          'ما ظهر في الصورة: الصورة معتمة: شدّة الإضاءة أقل من الحدّ الذي يحتاجه تتبّع اليدين.', 'tooSoon', true]);
        assert.ok(await clickButton(driver, 'أوقف الكاميرا'));
      } finally {
        await session.close();
      }
      assert.deepEqual(serviceSawAssist(), { calls: ['200'], forAccount: 1, inAll: 1 });
    });
  });
});
