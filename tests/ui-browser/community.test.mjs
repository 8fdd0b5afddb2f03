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
 * the account), `stored` (the stored record's text), `room` (the room record), `failures` (a
 * failure code per command, answered to the stored token "tok-1" only, with `failureMessage`),
 * `release` (the value of version_check), `token` (the one account_login hands out), `settings`
 * (beside the oud). What the page posts to the usage log is kept in `usage` rather than written
 * into the dev server's folder.
 */
async function openWithService(script) {
  const opened = await ui.open('/index.html');
  await opened.page.addInitScript((s) => {
    window.__calls = [];
    window.__roomText = s.roomText;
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
      room_create: () => ok({ room: s.room() }),
      room_poll: () => ok({ room: s.room() }),
      room_leave: () => ok(null),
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
      const r = JSON.parse(window.__roomText ?? 'null');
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
      const refused = s.failures?.[message.command];
      if (refused && message.args.token === 'tok-1') return { ok: false, failure: refused, message: s.failureMessage ?? '' };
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
  const { page } = await openWithService({ keyring: true, stored: JSON.stringify({ raw: 'tok-1', account }), room: challenge, failures: { room_poll: 'revoked' } });
  await page.locator('[data-nav="rooms"]').click();
  await page.locator('input[name="code"]').fill('abcde');
  await page.getByRole('button', { name: 'ادخل', exact: true }).click();
  await page.waitForSelector('[data-form="signIn"] [role="alert"]');
  assert.equal(await page.locator('[data-form="signIn"] [role="alert"]').innerText(), 'هذا الحساب موقوف. تواصل مع إدارة لودارا.');
});

const ended = 'انتهت صلاحية الدخول — سجّل الدخول من جديد.';
const storedAccount = JSON.stringify({ raw: 'tok-1', account });

/** Signs in again on the card in front of the student; the new sign-in is handed "tok-2". */
async function signInAgain(page) {
  await page.locator('input[name="username"]').fill('samir');
  await page.locator('input[name="password"]').fill('pass word');
  await page.locator('input[name="password"]').press('Enter');
}

test('whichever room command the service refuses the stored account on, that screen offers the sign-in card with its sentence', async (t) => {
  const together = { ...challenge, kind: 'together', exerciseId: 'u0-e8-play-do-major', youAreHost: false, startsIn: undefined };
  const cases = [
    { name: 'the polls of the room view', failures: { room_poll: 'unauthorized' }, act: async (page) => {
      await page.locator('input[name="code"]').fill('abcde');
      await page.getByRole('button', { name: 'ادخل', exact: true }).click();
    }, after: '[data-room="ABCDE"]' },
    { name: '"افتح"', failures: { room_create: 'unauthorized' }, act: async (page) => {
      await page.getByRole('button', { name: 'افتح', exact: true }).click();
    }, after: '[data-card="enter-room"]' },
    { name: '"اخرج"', failures: { room_leave: 'unauthorized' }, act: async (page) => {
      await page.locator('input[name="code"]').fill('abcde');
      await page.getByRole('button', { name: 'ادخل', exact: true }).click();
      await page.waitForSelector('[data-room="ABCDE"]');
      await page.getByRole('button', { name: 'اخرج' }).click();
    }, after: '[data-card="enter-room"]' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { page, problems } = await openWithService({ keyring: true, stored: storedAccount, room: together, token: 'tok-2', failures: c.failures, failureMessage: ended });
      await page.locator('[data-nav="rooms"]').click();
      await page.waitForSelector('[data-card="enter-room"]');
      await c.act(page);
      await page.waitForSelector('[data-card="account"] [data-form="signIn"] [role="alert"]');
      assert.equal(await page.locator('[data-form="signIn"] [role="alert"]').innerText(), ended);
      // Nothing more is asked of the service with the refused account while the card is up.
      const refusedCalls = () => page.evaluate(() => window.__calls.filter((m) => m.args?.token === 'tok-1').length);
      const before = await refusedCalls();
      await page.waitForTimeout(1200);
      assert.equal(await refusedCalls(), before);
      await signInAgain(page);
      await page.waitForSelector(c.after);
      if (c.failures.room_leave) {
        // The leave the service refused is sent again with the new sign-in: no member stays behind.
        await page.waitForFunction(() => window.__calls.some((m) => m.command === 'room_leave' && m.args.token === 'tok-2'));
        assert.deepEqual((await calls(page, 'room_leave')).map((m) => m.args), [
          { token: 'tok-1', body: { code: 'ABCDE' } }, { token: 'tok-2', body: { code: 'ABCDE' } },
        ]);
      }
      assert.deepEqual(problems.errors, []);
    });
  }
});

test('after the service refused the stored account, the settings offer the account card with the reason', async () => {
  const { page } = await openWithService({ keyring: true, stored: storedAccount, room: challenge, token: 'tok-2', failures: { friends_list: 'unauthorized' }, failureMessage: ended });
  await page.locator('[data-nav="rooms"]').click();
  await page.waitForSelector('[data-form="signIn"]');
  await page.locator('[data-nav="settings"]').click();
  const card = page.locator('[data-card="telemetry"]');
  assert.equal(await card.locator('[data-sign-in="reason"]').innerText(), ended);
  await card.locator('[data-telemetry="sign-in"]').click();
  assert.equal(await card.locator('[data-card="account"] [data-form="signIn"] [role="alert"]').innerText(), ended);
  await signInAgain(page);
  await page.waitForFunction(() => !document.querySelector('[data-card="telemetry"] [data-card="account"]'));
  assert.equal(await card.locator('[data-sign-in="reason"]').count(), 0);
});

test('the room code is typed as it is shown: spaces and dashes dropped, in capitals, and Enter enters', async (t) => {
  for (const typed of ['f z k g t', 'fzk-gt', 'fzk gt']) {
    await t.test(typed, async () => {
      const { page } = await openWithService({ keyring: true, stored: storedAccount, room: { ...challenge, code: 'FZKGT', startsIn: 30 } });
      await page.locator('[data-nav="rooms"]').click();
      const field = page.locator('input[name="code"]');
      await field.pressSequentially(typed);
      assert.equal(await field.inputValue(), 'FZKGT');
      await field.press('Enter');
      await page.waitForSelector('[data-room="FZKGT"]');
      assert.deepEqual((await calls(page, 'room_join')).map((m) => m.args.body), [{ code: 'FZKGT', instrumentId: 'oud' }]);
    });
  }
  await t.test('pasted with spaces, and no wider than the longest code', async () => {
    const { page } = await openWithService({ keyring: true, stored: storedAccount });
    await page.locator('[data-nav="rooms"]').click();
    const field = page.locator('input[name="code"]');
    await field.fill(' f z k g t ');
    assert.equal(await field.inputValue(), 'FZKGT');
    await field.fill('ABCD-EFGH-IJ');
    assert.equal(await field.inputValue(), 'ABCDEFGH');
    const fits = await field.evaluate((el) => el.scrollWidth <= el.clientWidth && el.clientWidth < 300);
    assert.ok(fits);
  });
});

test('the lobby: each radio dot on the line of its name, no tatweel, and the error notice no wider than the cards', async () => {
  const { page } = await openWithService({ keyring: true, stored: storedAccount, failures: { room_join: 'no_room' }, failureMessage: 'لا توجد غرفة بهذا الرمز.' });
  await page.setViewportSize({ width: 900, height: 640 });
  await page.locator('[data-nav="rooms"]').click();
  await page.locator('input[name="code"]').fill('abcd');
  await page.locator('input[name="code"]').press('Enter');
  await page.waitForSelector('[data-rooms="error"]');
  const screen = page.locator('[data-screen="rooms"]');
  assert.ok(!(await screen.innerText()).includes('\u0640'), await screen.innerText());
  const lines = await page.locator('[data-card="open-room"] label:has(input[type="radio"])').evaluateAll((labels) => labels.map((label) => {
    const dot = label.querySelector('input').getBoundingClientRect();
    const name = label.querySelector('strong').getBoundingClientRect();
    return dot.top < name.bottom && name.top < dot.bottom;
  }));
  assert.deepEqual(lines, [true, true, true]);
  const width = (selector) => page.locator(selector).evaluate((el) => el.getBoundingClientRect().width);
  assert.ok(await width('[data-rooms="error"]') <= await width('[data-card="enter-room"]'));
});

test('the room view names its kind and exercise, tells a member to wait, says what to press at 0, and keeps the ranks in view after grading', async () => {
  const room = {
    ...challenge, exerciseId: 'u0-e8-play-do-major', youAreHost: false, startsIn: undefined,
  };
  const { page } = await openWithService({ keyring: true, stored: storedAccount, room, settings: { mirror: false } });
  await page.setViewportSize({ width: 900, height: 640 });
  await page.locator('[data-nav="rooms"]').click();
  await page.locator('input[name="code"]').fill('abcde');
  await page.locator('input[name="code"]').press('Enter');
  await page.waitForSelector('[data-room="ABCDE"]');
  assert.deepEqual(await page.locator('[data-room="about"] p').allInnerTexts(),
    ['تحدٍّ مثل «معاً»، مع ترتيب النتائج', 'التمرين: «اعزف سلم دو الكبير على العود»']);
  assert.equal(await page.locator('[data-guide]').getAttribute('data-guide'), 'waitHost');

  // The host starts: the service's answers now carry a countdown that ends at once.
  await page.evaluate(() => {
    const r = JSON.parse(window.__roomText);
    r.startsIn = 1;
    window.__roomText = JSON.stringify(r);
  });
  const go = page.locator('[data-guide="play"]');
  await go.waitFor({ timeout: 10_000 });
  const start = page.locator('.play-exercise button.start-stop');
  assert.ok((await go.innerText()).includes(`«${await start.innerText()}»`), await go.innerText());
  assert.ok(await go.isVisible() && await start.isVisible());
  // One button hears the targets, none other says the same.
  const labels = await page.locator('[data-screen="rooms"] button').allInnerTexts();
  assert.equal(labels.filter((l) => l.includes('استمع')).length, 1, labels.join(' | '));

  await start.click();
  await page.locator('.play-exercise button.start-stop').click();
  await page.waitForSelector('.play-exercise[data-phase="graded"]');
  await page.waitForTimeout(300);
  const inView = (selector) => page.locator(selector).evaluate((el) => {
    const box = el.getBoundingClientRect();
    return box.top >= 0 && box.bottom <= window.innerHeight;
  });
  assert.ok(await inView('[data-room="members-strip"]'));
  assert.ok(await inView('.take-outcome .notice'));
  assert.deepEqual(await page.locator('[data-room="members-strip"] [data-rank]').allInnerTexts(), ['1', '2']);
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
  // The system the file was saved on never calls it damaged, so the card does not say it won't.
  assert.ok(!(await page.locator('[data-update="verified"]').innerText()).includes('تالف'));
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
  // What the card promises is what the application does: five bullets for the five entries, the
  // contribute button by the name it bears, and no crash reports, which nothing sends.
  assert.equal(await card.locator('[data-telemetry="never"] li').count(), 5);
  assert.ok((await card.locator('[data-tier="contribute"]').innerText()).includes('«ساهم بقياسات هذه المحاولة»'));
  assert.ok(!(await card.innerText()).includes('انهيار'));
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
  assert.equal(await page.getByRole('button', { name: '■ أوقف المشاركة' }).count(), 1);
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
