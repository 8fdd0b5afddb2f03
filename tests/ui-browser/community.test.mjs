// The account and community screens in Chromium, with a scripted stand-in for the Core that
// plays the service: signing in (once, however fast the button is pressed), the keyring line,
// rooms with a ranked challenge and a shared countdown, a refused account sent back to the
// sign-in form, the update card's download, and the telemetry card without its grant.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { startUi } from './harness.mjs';

let ui;

before(async () => {
  ui = await startUi({ viewport: { width: 1240, height: 1000 } });
});

after(async () => {
  await ui?.close();
});

const account = { id: 'u1', username: 'samir', nameAr: 'سمير', issuedAt: 1, expiresAt: 4_000_000_000, grants: { assist: false, telemetry: false } };

/**
 * The shell with a scripted Core. `script` names the answers: `keyring` (whether a keyring keeps
 * the account), `stored` (the stored record's text), `room` (the room record), `pollFailure`
 * (a failure code for room_poll), `release` (the value of version_check), `token` (the one
 * account_login hands out), `settings` (beside the oud). What the page posts to the usage log is
 * kept in `usage` rather than written into the dev server's folder.
 */
async function openWithService(script) {
  const opened = await ui.open('/index.html');
  await opened.page.addInitScript((s) => {
    window.__calls = [];
    let stored = s.stored ?? null;
    const ok = (body) => ({ ok: true, body });
    const answers = {
      credential_keyring: () => s.keyring,
      credential_read: () => stored,
      credential_write: (a) => { stored = a.value; return null; },
      credential_remove: () => { stored = null; return null; },
      account_login: async () => {
        await new Promise((r) => setTimeout(r, 300));
        return ok({ token: { raw: s.token ?? 'tok-1', account: s.account } });
      },
      friends_list: () => ok(s.friends ?? { friends: [{ nameAr: 'ليلى' }], waiting: [] }),
      friends_request: () => ok({}),
      friends_respond: (a) => {
        const asked = s.friends.waiting.find((w) => w.username === a.body.username);
        s.friends.waiting = s.friends.waiting.filter((w) => w !== asked);
        if (a.body.accept) s.friends.friends.push({ nameAr: asked.nameAr });
        return ok(null);
      },
      room_join: () => ok({ room: s.room() }),
      room_poll: () => (s.pollFailure ? { ok: false, failure: s.pollFailure, message: '' } : ok({ room: s.room() })),
      version_check: () => ok(s.release),
      download_update: () => ok({ path: '/tmp/ludara-update/ludara_0.3.1_amd64.deb' }),
      reveal_file: () => ok(null),
      list_input_devices: () => [],
    };
    // Functions do not cross into the page, so the room is rebuilt from its text each time.
    // A room with `startsIn` counts down from its first answer; the service's clock runs
    // `serverBehind` seconds behind the page's.
    let firstAnswer;
    s.room = () => {
      firstAnswer ??= Date.now();
      const r = JSON.parse(s.roomText ?? 'null');
      if (r?.startsIn !== undefined) {
        const behind = (r.serverBehind ?? 0) * 1000;
        r.serverNow = new Date(Date.now() - behind).toISOString();
        r.startsAt = new Date(firstAnswer - behind + r.startsIn * 1000).toISOString();
      }
      return r;
    };
    window.webkit = { messageHandlers: { ludara: { postMessage: async (text) => {
      const message = JSON.parse(text);
      window.__calls.push(message);
      const answer = answers[message.command];
      return answer ? answer(message.args) : null;
    } } } };
  }, { ...script, account, roomText: JSON.stringify(script.room ?? null) });
  const usage = [];
  await opened.page.route('**/__usage', async (route) => {
    usage.push(route.request().postDataJSON());
    await route.fulfill({ status: 204 });
  });
  await opened.page.evaluate((settings) => {
    localStorage.clear();
    localStorage.setItem('ludara/v1', JSON.stringify({ settings: { instrumentId: 'oud', ...settings } }));
  }, script.settings ?? {});
  await opened.page.reload();
  await opened.page.waitForSelector('.sidebar');
  return { ...opened, usage };
}

const calls = (page, command) => page.evaluate((c) => window.__calls.filter((m) => m.command === c), command);

test('signing in twice quickly logs in once, trims the name, keeps the password, and says the keyring is missing', async () => {
  const { page, problems } = await openWithService({ keyring: false });
  await page.locator('[data-nav="rooms"]').click();
  await page.waitForSelector('[data-form="signIn"]');
  assert.equal(await page.locator('[data-keyring="missing"]').count(), 1);
  await page.locator('input[name="username"]').fill('  samir ');
  await page.locator('input[name="password"]').fill(' pass word ');
  await page.getByRole('button', { name: 'ادخل' }).click();
  await page.locator('input[name="password"]').press('Enter');
  await page.waitForSelector('[data-card="enter-room"]');
  const logins = await calls(page, 'account_login');
  assert.deepEqual(logins.map((m) => m.args), [{ username: 'samir', password: ' pass word ' }]);
  const written = await calls(page, 'credential_write');
  assert.equal(JSON.parse(written[0].args.value).raw, 'tok-1');
  assert.equal(await page.locator('[data-friends="list"]').innerText(), 'أصدقاؤك: ليلى');
  assert.deepEqual(problems.errors, []);
});

const challenge = {
  code: 'ABCDE', host: 'samir', kind: 'challenge', exerciseId: 'not-in-this-version', youAreHost: true, startsIn: 3,
  members: [
    { username: 'a', nameAr: 'أ', score: 80, present: true },
    { username: 'b', nameAr: 'ب', present: false, qIndex: 138 },
    { username: 'c', nameAr: 'ج', score: 95, present: true },
  ],
};

test('a challenge room ranks the scores and counts down on the service clock', async () => {
  const { page } = await openWithService({ keyring: true, stored: JSON.stringify({ raw: 'tok-1', account }), room: { ...challenge, startsIn: 30 } });
  await page.locator('[data-nav="rooms"]').click();
  await page.locator('input[name="code"]').fill('  abcde ');
  await page.getByRole('button', { name: 'ادخل', exact: true }).click();
  await page.waitForSelector('[data-room="ABCDE"]');
  assert.deepEqual((await calls(page, 'room_join'))[0].args, { token: 'tok-1', body: { code: 'ABCDE', instrumentId: 'oud' } });
  const rows = await page.locator('.room-member').evaluateAll((els) => els.map((e) => [e.dataset.member, e.querySelector('[data-rank]')?.textContent ?? null]));
  assert.deepEqual(rows, [['c', '1'], ['a', '2'], ['b', null]]);
  assert.ok(await page.locator('[data-countdown]').isVisible());
  assert.equal(await page.locator('[data-room="missing-exercise"]').count(), 1);
  await page.waitForFunction(() => window.__calls.some((m) => m.command === 'room_poll'));
  const poll = (await calls(page, 'room_poll'))[0];
  assert.deepEqual(Object.keys(poll.args.body).sort(), ['cents', 'code', 'qIndex']);
});

test('a refused account sends the student back to the sign-in form with the message', async () => {
  const { page } = await openWithService({ keyring: true, stored: JSON.stringify({ raw: 'tok-1', account }), room: challenge, pollFailure: 'revoked' });
  await page.locator('[data-nav="rooms"]').click();
  await page.locator('input[name="code"]').fill('abcde');
  await page.getByRole('button', { name: 'ادخل', exact: true }).click();
  await page.waitForSelector('[data-form="signIn"] [role="alert"]');
  assert.equal(await page.locator('[data-form="signIn"] [role="alert"]').innerText(), 'هذا الحساب موقوف. تواصل مع إدارة لودارا.');
});

test('the update card downloads a newer release for this machine and shows the file', async () => {
  const release = {
    version: '0.3.1', notes: 'إصلاحات',
    platforms: { 'linux-x86_64': { url: 'https://x.test/dl/ludara_0.3.1_amd64.deb', sha256: 'ab', size: 10 * 1_048_576 } },
  };
  const { page, problems } = await openWithService({ keyring: true, release });
  await page.locator('[data-nav="settings"]').click();
  await page.waitForSelector('[data-card="update"]', { timeout: 10_000 }).catch(() => assert.fail(JSON.stringify(problems)));
  assert.equal(await page.locator('[data-card="telemetry"]').innerText().then((s) => s.includes('قناة الإحصاءات غير مفتوحة لحسابك، ولا يمكن تشغيلها من هنا.')), true);
  await page.locator('[data-update="check"]').click();
  const download = page.locator('[data-update="download"]');
  assert.equal(await download.innerText(), 'نزّل التحديث · 10.0 م.ب');
  await download.click();
  await page.waitForSelector('[data-update="verified"]');
  assert.deepEqual((await calls(page, 'download_update'))[0].args,
    { url: release.platforms['linux-x86_64'].url, sha256: 'ab', filename: 'ludara_0.3.1_amd64.deb', bytes: 10_485_760 });
  await page.getByRole('button', { name: 'أرِني الملف' }).click();
  assert.deepEqual((await calls(page, 'reveal_file'))[0].args, { path: '/tmp/ludara-update/ludara_0.3.1_amd64.deb' });
});

test('with the telemetry grant the card offers the tiers and keeps the choice', async () => {
  const granted = { ...account, grants: { assist: false, telemetry: true } };
  const { page } = await openWithService({ keyring: true, stored: JSON.stringify({ raw: 'tok-1', account: granted }) });
  await page.locator('[data-nav="settings"]').click();
  await page.locator('[data-tier="contribute"] input').check();
  const card = page.locator('[data-card="telemetry"]');
  await card.locator('.notice.warning').waitFor();
  assert.equal(await page.evaluate(() => localStorage.getItem('ludara.telemetry.tier.v1')), 'contribute');
  assert.ok((await card.innerText()).includes('هذه القائمة مكتوبة في شيفرة البرنامج (5 بنود)، لا في هذه الصفحة وحدها.'));
  await page.locator('[data-tier="off"] input').check();
  assert.equal(await page.evaluate(() => localStorage.getItem('ludara.telemetry.tier.v1')), null);
});

test('without an account the telemetry card opens the sign-in form', async () => {
  const { page } = await openWithService({ keyring: true });
  await page.locator('[data-nav="settings"]').click();
  await page.locator('[data-telemetry="sign-in"]').click();
  await page.waitForSelector('[data-card="telemetry"] [data-form="signIn"]');
});

test('when the countdown of a room on a missing exercise ends, the default microphone opens by itself', async () => {
  const room = { ...challenge, startsIn: 6, serverBehind: 2 };
  const { page } = await openWithService({ keyring: true, stored: JSON.stringify({ raw: 'tok-1', account }), room });
  await page.locator('[data-nav="rooms"]').click();
  await page.locator('input[name="code"]').fill('abcde');
  await page.getByRole('button', { name: 'ادخل', exact: true }).click();
  await page.waitForSelector('[data-countdown]');
  assert.deepEqual(await calls(page, 'start_listening'), []);
  await page.waitForFunction(() => window.__calls.some((m) => m.command === 'start_listening'), null, { timeout: 15_000 });
  assert.equal(await page.locator('[data-countdown]').count(), 0);
  const started = await calls(page, 'start_listening');
  assert.equal(started[0].args.device ?? null, null);
  assert.equal(await page.getByRole('button', { name: '■ أوقف الاستماع' }).count(), 1);
});

test('friends: a name of spaces cannot be added, a request is trimmed, and an accepted requester becomes a friend', async () => {
  const friends = { friends: [], waiting: [{ username: 'layla', nameAr: 'ليلى' }, { username: 'omar', nameAr: 'عمر' }] };
  const { page } = await openWithService({ keyring: true, stored: JSON.stringify({ raw: 'tok-1', account }), friends });
  await page.locator('[data-nav="rooms"]').click();
  const add = page.getByRole('button', { name: 'أضف' });
  await page.locator('input[name="friend"]').fill('   ');
  assert.equal(await add.isDisabled(), true);
  await page.locator('input[name="friend"]').fill(' karim ');
  await add.click();
  await page.waitForSelector('[data-friends="sent"]');
  assert.equal(await page.locator('[data-friends="sent"]').innerText(), 'وصل طلبك.');
  assert.deepEqual((await calls(page, 'friends_request'))[0].args.body, { username: 'karim' });
  assert.equal(await page.locator('[data-friends="list"]').innerText(), 'لا أصدقاء بعد.');
  await page.locator('[data-requester="layla"]').getByRole('button', { name: 'اقبل' }).click();
  await page.locator('[data-requester="omar"]').getByRole('button', { name: 'ارفض' }).click();
  await page.waitForFunction(() => document.querySelector('[data-friends="list"]')?.textContent === 'أصدقاؤك: ليلى');
  assert.equal(await page.locator('[data-friends="waiting"]').count(), 0);
});

test("the service's names and release notes are shown as the characters sent, never read as markup", async () => {
  const markup = '<img src=x onerror="window.__owned=1"><b>bold</b>';
  const friends = { friends: [{ nameAr: `ليلى ${markup}` }], waiting: [{ username: 'omar<b>x</b>', nameAr: `عمر ${markup}` }] };
  const room = {
    ...challenge, host: `samir${markup}`, startsIn: 30,
    members: [{ username: 'a', nameAr: `أ ${markup}`, score: 80, present: true }, { username: 'b', nameAr: markup, present: true }],
  };
  const release = {
    version: '0.3.1', notes: `إصلاحات ${markup}`,
    platforms: { 'linux-x86_64': { url: 'https://x.test/dl/ludara_0.3.1_amd64.deb', sha256: 'ab', size: 1_048_576 } },
  };
  const { page, problems } = await openWithService({ keyring: true, stored: JSON.stringify({ raw: 'tok-1', account }), friends, room, release });
  // Whatever markup the page made from these texts would be in the document by the end.
  const madeFromMarkup = () => page.evaluate(() => ({
    images: document.querySelectorAll('img[src="x"]').length,
    bold: [...document.querySelectorAll('b')].filter((b) => b.textContent === 'bold' || b.textContent === 'x').length,
    owned: window.__owned,
  }));

  await page.locator('[data-nav="rooms"]').click();
  await page.waitForSelector('[data-requester]');
  assert.equal(await page.locator('[data-friends="list"]').innerText(), `أصدقاؤك: ليلى ${markup}`);
  assert.equal(await page.locator('[data-requester] > span').first().innerText(), `عمر ${markup} (omar<b>x</b>)`);
  assert.equal(await page.locator('[data-requester]').getAttribute('data-requester'), 'omar<b>x</b>');
  assert.deepEqual(await madeFromMarkup(), { images: 0, bold: 0, owned: undefined });

  await page.locator('input[name="code"]').fill('abcde');
  await page.getByRole('button', { name: 'ادخل', exact: true }).click();
  await page.waitForSelector('[data-room="ABCDE"]');
  const names = await page.locator('.room-member > span:not([class]):not([data-note])').allInnerTexts();
  assert.deepEqual(names, [`أ ${markup}`, markup]);
  assert.ok((await page.locator('[data-card="room"] p.muted').first().innerText()).includes(`samir${markup}`));
  assert.deepEqual(await madeFromMarkup(), { images: 0, bold: 0, owned: undefined });

  await page.locator('[data-nav="settings"]').click();
  await page.locator('[data-update="check"]').click();
  await page.waitForSelector('[data-update="available"]');
  assert.equal(await page.locator('[data-update="available"] .notice p').innerText(), `إصلاحات ${markup}`);
  // An image's error handler runs after its failed load, so give one the time to fire.
  await page.waitForTimeout(300);
  assert.deepEqual(await madeFromMarkup(), { images: 0, bold: 0, owned: undefined });
  assert.deepEqual(problems.errors, []);
});

test('the account token stays with the credential commands: not in the backup, the usage log or the page storage', async () => {
  const token = 'tok-7f3a9c-only-in-the-keyring';
  const { page, usage, problems } = await openWithService({ keyring: false, token, room: { ...challenge, startsIn: 30 }, settings: { usageLog: true } });
  await page.locator('[data-nav="rooms"]').click();
  await page.locator('input[name="username"]').fill('samir');
  await page.locator('input[name="password"]').fill('pass word');
  await page.getByRole('button', { name: 'ادخل' }).click();
  await page.waitForSelector('[data-card="enter-room"]');
  await page.locator('input[name="code"]').fill('abcde');
  await page.getByRole('button', { name: 'ادخل', exact: true }).click();
  await page.waitForSelector('[data-room="ABCDE"]');
  // The token did reach the page and the service calls made with it.
  assert.equal(JSON.parse((await calls(page, 'credential_write'))[0].args.value).raw, token);
  assert.equal((await calls(page, 'room_join'))[0].args.token, token);

  await page.locator('[data-nav="settings"]').click();
  const saved = page.waitForEvent('download');
  await page.getByRole('button', { name: 'احفظ نسخة من تقدّمي' }).click();
  const backup = await readFile(await (await saved).path(), 'utf8');
  assert.equal(JSON.parse(backup).kind, 'ludara/backup');
  assert.ok(!backup.includes(token), backup);

  // The log posts its events every 2 s; wait for the one that has reached the settings.
  const reached = () => usage.some((post) => post.kind === 'events' && post.payload.some((e) => e.kind === 'navigate' && e.route === 'settings'));
  for (let waited = 0; !reached() && waited < 10_000; waited += 100) await page.waitForTimeout(100);
  assert.ok(reached(), JSON.stringify(usage));
  assert.ok(!JSON.stringify(usage).includes(token), JSON.stringify(usage));

  const kept = await page.evaluate(() => JSON.stringify([{ ...localStorage }, { ...sessionStorage }, document.cookie]));
  assert.ok(kept.includes('ludara/v1'), kept);
  assert.ok(!kept.includes(token), kept);
  assert.deepEqual(problems.errors, []);
});
