// The camera assist's rules: when a question is offered, what frame is sent, how the answer is
// read, and that a question counts once it has been sent, whatever comes back.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeCore, removeFakeCore, type PostedCommand } from '../../practice/testing/fakeCore';
import { loadAccount, resetAccountForTests } from '../../community/accountStore';
import {
  askAssist, assistState, assistUsage, readDiagnosis, resetAssistUsageForTests, trackFailing,
  type AssistQuestion, type FailingItem, type FrameSurface,
} from './assist';
import type { ChecklistItem } from '../framing/framing';

const quality = { luminance: 0.1, handScale: 0.2, detectionRate: 0.9, fps: 30 };
const question = (now = 100): AssistQuestion => ({ failing: 'light', quality, instrument: 'oud', now });
const failingLight: ChecklistItem[] = [{ id: 'light', ok: false }, { id: 'distance', ok: false }];
const failingDistance: ChecklistItem[] = [{ id: 'light', ok: true }, { id: 'distance', ok: false }];
const allGood: ChecklistItem[] = [{ id: 'light', ok: true }, { id: 'distance', ok: true }];

function account(grants: Record<string, unknown>, expiresAt = 4_000_000_000) {
  return JSON.stringify({ raw: 'tok', account: { id: 'u1', username: 'samir', issuedAt: 1, expiresAt, grants } });
}

/** A stored account and a service that answers every assist question with `reply`. */
async function signedIn(keyring: string | null, reply: unknown = { ok: true, body: { diagnosis: { confident: true, cause: 'dark' } } }) {
  const posted = installFakeCore((m) => (m.command === 'credential_read' ? keyring : reply));
  await loadAccount();
  return posted;
}

const assistCalls = (posted: PostedCommand[]) => posted.filter((m) => m.command === 'assist_setup');

/** A camera of the given size whose encoder records the size it was asked for. */
function camera(videoWidth: number, videoHeight: number) {
  const drawn: Array<[number, number]> = [];
  const encode = (_surface: FrameSurface, w: number, h: number) => {
    drawn.push([w, h]);
    return 'AAAA';
  };
  return { surface: { videoWidth, videoHeight }, encode, drawn };
}

/** Sends one question at `now` with a camera that works. */
async function askAt(now: number) {
  const { surface, encode } = camera(640, 480);
  return askAssist(surface, question(now), encode);
}

beforeEach(() => {
  resetAccountForTests();
  resetAssistUsageForTests();
});
afterEach(removeFakeCore);

describe('when a question is offered', () => {
  it.each([
    { name: 'failing 11.9 s: waiting', at: 111.9, state: 'waiting' },
    { name: 'failing 12 s: ready', at: 112, state: 'ready' },
  ])('$name', ({ at, state }) => {
    const failing = trackFailing(null, failingLight, 100);
    expect(assistState(true, trackFailing(failing, failingLight, at), at)).toBe(state);
  });

  it.each([
    { name: 'no grant', granted: false, items: failingLight, state: 'unconfigured' },
    { name: 'no check failing', granted: true, items: allGood, state: 'settled' },
  ])('$name: $state', ({ granted, items, state }) => {
    expect(assistState(granted, trackFailing(null, items, 0), 50)).toBe(state);
  });

  it('starts the wait again when a different check becomes the first failing one', () => {
    const light = trackFailing(null, failingLight, 100);
    expect(assistState(true, light, 115)).toBe('ready');
    const distance = trackFailing(light, failingDistance, 115);
    expect(distance).toEqual({ id: 'distance', since: 115 });
    expect(assistState(true, distance, 126.9)).toBe('waiting');
    expect(assistState(true, trackFailing(distance, failingDistance, 127), 127)).toBe('ready');
  });

  it('forgets the failing item once every check passes', () => {
    const remembered: FailingItem = { id: 'light', since: 0 };
    expect(trackFailing(remembered, allGood, 5)).toBeNull();
    expect(trackFailing(trackFailing(remembered, allGood, 5), failingLight, 6)).toEqual({ id: 'light', since: 6 });
  });

  it('keeps 20 s between questions and stops after the sixth for the rest of the run', async () => {
    await signedIn(account({ assist: true }));
    const failing: FailingItem = { id: 'light', since: 0 };
    await askAt(100);
    expect(assistState(true, failing, 119.9)).toBe('tooSoon');
    expect(assistState(true, failing, 120)).toBe('ready');
    for (let n = 2; n <= 6; n += 1) await askAt(100 + 20 * n);
    expect(assistUsage().asked).toBe(6);
    expect(assistState(true, failing, 1000)).toBe('spent');
    expect(assistState(true, { id: 'distance', since: 1000 }, 1012)).toBe('spent');
  });
});

describe('askAssist', () => {
  it.each([
    { name: '1920 × 1080 is sent 512 wide', size: [1920, 1080], sent: [512, 288] },
    { name: '320 × 240 is never enlarged', size: [320, 240], sent: [320, 240] },
  ])('$name', async ({ size, sent }) => {
    const posted = await signedIn(account({ assist: true }));
    const { surface, encode, drawn } = camera(size[0], size[1]);
    await askAssist(surface, question(), encode);
    expect(drawn).toEqual([sent]);
    expect(assistCalls(posted)).toEqual([{
      command: 'assist_setup',
      args: { token: 'tok', instrument: 'oud', failing: 'light', quality, frameBase64: 'AAAA' },
    }]);
  });

  it.each([
    { name: 'no account stored', keyring: null },
    { name: 'an account without the grant', keyring: account({ assist: false }) },
    { name: 'a grant written as text', keyring: account({ assist: 'true' }) },
    { name: 'an expired account', keyring: account({ assist: true }, 10) },
  ])('$name: not granted, nothing sent or counted', async ({ keyring }) => {
    const posted = await signedIn(keyring);
    const { surface, encode, drawn } = camera(640, 480);
    expect(await askAssist(surface, question(), encode)).toEqual({ ok: false, failure: 'notGranted' });
    expect(drawn).toEqual([]);
    expect(assistCalls(posted)).toEqual([]);
    expect(assistUsage()).toEqual({ asked: 0, lastAt: null });
  });

  it.each([
    { name: 'no surface', surface: null, encode: () => 'AAAA' },
    { name: 'a surface without a size', surface: { videoWidth: 0, videoHeight: 0 }, encode: () => 'AAAA' },
    { name: 'an encoder that gives nothing', surface: { videoWidth: 640, videoHeight: 480 }, encode: () => undefined },
    { name: 'an empty picture', surface: { videoWidth: 640, videoHeight: 480 }, encode: () => '' },
    { name: 'an encoder that throws', surface: { videoWidth: 640, videoHeight: 480 }, encode: () => { throw new Error('tainted'); } },
  ])('$name: noFrame, nothing sent or counted', async ({ surface, encode }) => {
    const posted = await signedIn(account({ assist: true }));
    expect(await askAssist(surface, question(), encode)).toEqual({ ok: false, failure: 'noFrame' });
    expect(assistCalls(posted)).toEqual([]);
    expect(assistUsage()).toEqual({ asked: 0, lastAt: null });
  });

  it.each([
    { code: 'not_granted', failure: 'notGranted' },
    { code: 'auth', failure: 'auth' },
    { code: 'bad_creds', failure: 'auth' },
    { code: 'revoked', failure: 'auth' },
    { code: 'quota_user', failure: 'limit' },
    { code: 'offline', failure: 'offline' },
    { code: 'server_error', failure: 'failed' },
  ])('the service failing with $code: $failure, and the question still counts', async ({ code, failure }) => {
    await signedIn(account({ assist: true }), { ok: false, failure: code, message: 'service text' });
    expect(await askAt(100)).toEqual({ ok: false, failure });
    expect(assistUsage()).toEqual({ asked: 1, lastAt: 100 });
  });

  it('reads the diagnosis from a successful answer', async () => {
    await signedIn(account({ assist: true }), { ok: true, body: { diagnosis: { confident: true, cause: 'backlit', saw_ar: ' نافذة خلفك ' } } });
    expect(await askAt(100)).toEqual({ ok: true, diagnosis: { cause: 'backlit', sawAr: 'نافذة خلفك' } });
  });
});

describe('reading the diagnosis', () => {
  const saw180 = 'ب'.repeat(180);
  it.each([
    { name: 'saw_ar of 180 characters is kept', diagnosis: { confident: true, cause: 'dark', saw_ar: saw180 }, read: { cause: 'dark', sawAr: saw180 } },
    { name: 'saw_ar of 181 characters is dropped', diagnosis: { confident: true, cause: 'dark', saw_ar: `${saw180}ب` }, read: { cause: 'dark', sawAr: null } },
    { name: 'white space only is dropped', diagnosis: { confident: true, cause: 'dark', saw_ar: '  ' }, read: { cause: 'dark', sawAr: null } },
    { name: 'saw_ar that is not text is dropped', diagnosis: { confident: true, cause: 'hidden', saw_ar: 5 }, read: { cause: 'hidden', sawAr: null } },
    { name: 'not confident', diagnosis: { confident: false, cause: 'dark', saw_ar: 'x' }, read: { cause: 'unknown', sawAr: null } },
    { name: 'confident as text', diagnosis: { confident: 'true', cause: 'dark' }, read: { cause: 'unknown', sawAr: null } },
    { name: 'a cause outside the list', diagnosis: { confident: true, cause: 'glare', saw_ar: 'x' }, read: { cause: 'unknown', sawAr: null } },
    { name: 'a cause from the object prototype', diagnosis: { confident: true, cause: 'toString' }, read: { cause: 'unknown', sawAr: null } },
    { name: 'no diagnosis object', diagnosis: 'dark', read: { cause: 'unknown', sawAr: null } },
  ])('$name', ({ diagnosis, read }) => {
    expect(readDiagnosis({ diagnosis })).toEqual(read);
  });

  it('reads a body that is not an object as unknown', () => {
    expect(readDiagnosis(null)).toEqual({ cause: 'unknown', sawAr: null });
  });
});
