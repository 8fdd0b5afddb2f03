import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeCore, removeFakeCore, type PostedCommand } from '../practice/testing/fakeCore';
import {
  accountKey, callWithAccount, grantsInForce, loadAccount, noteRefusal, onAccountChange, refusalMessage, resetAccountForTests, signInAccount,
  storedAccount, tokenForGrant,
} from './accountStore';
import { failureMessages } from './service';

const account = { id: 'u1', username: 'samir', nameAr: 'سمير', issuedAt: 100, expiresAt: 2000, grants: { assist: false, telemetry: true } };
const stored = JSON.stringify({ raw: 'tok', account });

function fakeCore(keyring: string | null, service: (m: PostedCommand) => unknown = () => ({ ok: true, body: {} })) {
  return installFakeCore((m) => {
    if (m.command === 'credential_read') return keyring;
    if (m.command.startsWith('credential_')) return null;
    return service(m);
  });
}

beforeEach(resetAccountForTests);
afterEach(removeFakeCore);

describe('callWithAccount', () => {
  it.each([
    ['friends_list', {}, { token: 'tok' }],
    ['room_poll', { code: 'ABCDE' }, { token: 'tok', body: { code: 'ABCDE' } }],
    ['friends_request', { username: 'x' }, { token: 'tok', body: { username: 'x' } }],
  ])('%s sends the stored token', async (command, body, args) => {
    const posted = fakeCore(stored);
    await callWithAccount(command, body);
    expect(posted.filter((m) => m.command === command)).toEqual([{ command, args }]);
  });

  it.each([
    ['nothing stored', null],
    ['an invalid record', JSON.stringify({ raw: '', account })],
    ['text that is not JSON', 'tok'],
  ])('%s: fails with auth without reaching the service', async (_name, keyring) => {
    const posted = fakeCore(keyring);
    expect(await callWithAccount('room_poll', {})).toEqual({ ok: false, failure: 'auth', message: failureMessages.auth });
    expect(posted.map((m) => m.command)).toEqual(['credential_read']);
  });

  it('uses an expired record all the same', async () => {
    const posted = fakeCore(JSON.stringify({ raw: 'old', account: { ...account, expiresAt: 1 } }));
    await callWithAccount('friends_list');
    expect(posted.at(-1)).toEqual({ command: 'friends_list', args: { token: 'old' } });
  });
});

describe('grants of the stored account', () => {
  it.each([
    ['signed in', 1_000_000, { assist: false, telemetry: true }, 'tok'],
    ['expired', 2_000_000, { assist: false, telemetry: false }, undefined],
  ])('%s', async (_name, now, grants, telemetryToken) => {
    fakeCore(stored);
    await loadAccount();
    expect(grantsInForce(now)).toEqual(grants);
    expect(tokenForGrant('telemetry', now)).toBe(telemetryToken);
    expect(tokenForGrant('assist', now)).toBeUndefined();
  });
});

describe('a refusal of the stored account', () => {
  const ended = 'انتهت صلاحية الدخول — سجّل الدخول من جديد.';
  it.each([
    ['unauthorized', { ok: false, failure: 'unauthorized', message: ended }, ended],
    ['revoked without a sentence', { ok: false, failure: 'revoked' }, failureMessages.revoked],
    ['a 401 without a code', { ok: false, failure: 'auth' }, failureMessages.auth],
    ['a room that is not there', { ok: false, failure: 'no_room', message: 'x' }, undefined],
    ['not the host', { ok: false, failure: 'not_host', message: 'x' }, undefined],
    ['offline', { ok: false, failure: 'offline' }, undefined],
    ['a success', { ok: true, body: {} }, undefined],
  ])('%s', async (_name, reply, refusal) => {
    fakeCore(stored, () => reply);
    await callWithAccount('room_poll', { code: 'ABCDE' });
    expect(refusalMessage()).toBe(refusal);
    // A refused record opens nothing, though its own expiry is still ahead.
    expect(grantsInForce(1_000_000).telemetry).toBe(refusal === undefined);
  });

  it('is forgotten when the student signs in again, and a late answer to the old token does not bring it back', async () => {
    let answer: (reply: unknown) => void = () => undefined;
    fakeCore(stored, (m) => {
      if (m.command === 'account_login') return { ok: true, body: { token: { raw: 'new', account } } };
      return new Promise((resolve) => {
        answer = resolve;
      });
    });
    await loadAccount();
    const late = callWithAccount('room_poll', { code: 'ABCDE' });
    await new Promise((resolve) => setTimeout(resolve, 0));
    const changes: (string | undefined)[] = [];
    const stop = onAccountChange(() => changes.push(refusalMessage()));
    noteRefusal('tok', { ok: false, failure: 'auth', message: 'no' });
    await signInAccount('samir', 'pw');
    answer({ ok: false, failure: 'unauthorized', message: 'old token' });
    await late;
    stop();
    expect(changes).toEqual(['no', undefined]);
    expect(refusalMessage()).toBeUndefined();
    expect(tokenForGrant('telemetry', 1_000_000)).toBe('new');
  });
});

describe('signInAccount', () => {
  const login = (body: unknown) => (m: PostedCommand) => (m.command === 'account_login' ? { ok: true, body } : null);

  it('stores the new record in place of the old one', async () => {
    const posted = fakeCore(null, login({ token: { raw: 'new', account } }));
    const result = await signInAccount('samir', ' pw ');
    expect(result.ok).toBe(true);
    expect(posted.map((m) => m.command)).toEqual(['account_login', 'credential_remove', 'credential_write']);
    expect(posted[0].args).toEqual({ username: 'samir', password: ' pw ' });
    expect(posted[2].args.key).toBe(accountKey);
    expect(JSON.parse(String(posted[2].args.value))).toEqual({ raw: 'new', account: { ...account, contact: '' } });
    expect(storedAccount()?.raw).toBe('new');
  });

  it.each([
    ['no token', {}],
    ['a token without raw', { token: { account } }],
    ['a body that is not an object', 'ok'],
  ])('%s: "not understood" and nothing stored', async (_name, body) => {
    const posted = fakeCore(null, login(body));
    expect(await signInAccount('samir', 'pw')).toEqual({ ok: false, failure: 'failed', message: 'ردّ الخادم غير مفهوم.' });
    expect(posted.map((m) => m.command)).toEqual(['account_login']);
  });

  it('returns a failure unchanged', async () => {
    fakeCore(null, () => ({ ok: false, failure: 'revoked', message: '' }));
    expect(await signInAccount('samir', 'pw')).toEqual({ ok: false, failure: 'revoked', message: failureMessages.revoked });
  });
});
