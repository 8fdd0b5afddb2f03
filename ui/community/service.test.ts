import { afterEach, describe, expect, it } from 'vitest';
import { installFakeCore, removeFakeCore } from '../practice/testing/fakeCore';
import { callService, failureMessages, minutesAr, noCoreMessage, readReply } from './service';

afterEach(removeFakeCore);

describe('readReply', () => {
  it.each([
    ['success', { ok: true, body: { a: 1 } }, { ok: true, value: { a: 1 } }],
    ['offline', { ok: false, failure: 'offline', message: '' }, { ok: false, failure: 'offline', message: failureMessages.offline }],
    ['unauthorized', { ok: false, failure: 'unauthorized' }, { ok: false, failure: 'auth', message: failureMessages.auth }],
    ['bad_creds', { ok: false, failure: 'bad_creds', message: 'رسالة الخادم' }, { ok: false, failure: 'auth', message: 'رسالة الخادم' }],
    ['revoked', { ok: false, failure: 'revoked', message: '' }, { ok: false, failure: 'revoked', message: failureMessages.revoked }],
    ['throttled', { ok: false, failure: 'throttled' }, { ok: false, failure: 'limit', message: failureMessages.limit }],
    ['quota_user', { ok: false, failure: 'quota_user' }, { ok: false, failure: 'limit', message: failureMessages.limit }],
    ['quota_global', { ok: false, failure: 'quota_global' }, { ok: false, failure: 'limit', message: failureMessages.limit }],
    ['not_granted', { ok: false, failure: 'not_granted' }, { ok: false, failure: 'notGranted', message: failureMessages.notGranted }],
    ['unknown code', { ok: false, failure: 'teapot', message: 'x' }, { ok: false, failure: 'failed', message: 'x' }],
    ['inherited name is no code', { ok: false, failure: 'toString' }, { ok: false, failure: 'failed', message: failureMessages.failed }],
    ['no code', { ok: false }, { ok: false, failure: 'failed', message: failureMessages.failed }],
    ['message not a text', { ok: false, failure: 'limit', message: 5 }, { ok: false, failure: 'limit', message: failureMessages.limit }],
    ['ok not exactly true', { ok: 'true', body: 1 }, { ok: false, failure: 'failed', message: failureMessages.failed }],
    ['not an object', null, { ok: false, failure: 'failed', message: failureMessages.failed }],
    ['throttled for nine minutes', { ok: false, failure: 'throttled', retryAfter: 540 },
      { ok: false, failure: 'limit', message: 'تجاوزتَ الحدّ المسموح. حاول بعد ٩ دقائق.' }],
    ['throttled for a few seconds', { ok: false, failure: 'throttled', retryAfter: 5 },
      { ok: false, failure: 'limit', message: 'تجاوزتَ الحدّ المسموح. حاول بعد دقيقة.' }],
    ['a limit with its own sentence and a wait', { ok: false, failure: 'quota_user', message: 'يكفي اليوم.', retryAfter: 3600 },
      { ok: false, failure: 'limit', message: 'يكفي اليوم. حاول بعد ٦٠ دقيقة.' }],
    ['a wait that is not a number', { ok: false, failure: 'throttled', retryAfter: '540' },
      { ok: false, failure: 'limit', message: failureMessages.limit }],
    ['a wait on what is no limit', { ok: false, failure: 'failed', retryAfter: 60 },
      { ok: false, failure: 'failed', message: failureMessages.failed }],
  ])('%s', (_name, reply, expected) => {
    expect(readReply(reply)).toEqual(expected);
  });
});

describe('callService', () => {
  it('fails with the desktop-only message without the Core', async () => {
    expect(await callService('version_check')).toEqual({ ok: false, failure: 'failed', message: noCoreMessage });
  });

  it('turns a rejected invocation into the generic failure', async () => {
    installFakeCore(() => {
      throw new Error('invalid argument `token`');
    });
    expect(await callService('friends_list', {})).toEqual({ ok: false, failure: 'failed', message: failureMessages.failed });
  });

  it('passes the command and its arguments to the Core', async () => {
    const posted = installFakeCore(() => ({ ok: true, body: 'v' }));
    expect(await callService('version_check', {})).toEqual({ ok: true, value: 'v' });
    expect(posted).toEqual([{ command: 'version_check', args: {} }]);
  });
});

describe('minutesAr', () => {
  it.each([
    [0, 'دقيقة'], [60, 'دقيقة'], [61, 'دقيقتين'], [120, 'دقيقتين'], [121, '٣ دقائق'], [600, '١٠ دقائق'], [601, '١١ دقيقة'], [900, '١٥ دقيقة'],
  ])('%i s → %s', (seconds, text) => {
    expect(minutesAr(seconds)).toBe(text);
  });
});
