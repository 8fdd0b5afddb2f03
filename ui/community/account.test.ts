import { describe, expect, it } from 'vitest';
import { grantsOf, isSignedIn, parseAccountRecord, readAccountRecord } from './account';

const account = { id: 'u1', username: 'samir', contact: 'c', nameAr: 'سمير', issuedAt: 100, expiresAt: 2000, grants: { assist: true, telemetry: true } };
const record = { raw: 'tok', account };
const withAccount = (changes: Record<string, unknown>) => ({ raw: 'tok', account: { ...account, ...changes } });

describe('readAccountRecord', () => {
  it.each([
    ['a full record', record, true],
    ['not an object', 'tok', false],
    ['a list', [record], false],
    ['no raw', { account }, false],
    ['empty raw', { raw: '', account }, false],
    ['raw not a text', { raw: 5, account }, false],
    ['no account', { raw: 'tok' }, false],
    ['empty id', withAccount({ id: '' }), false],
    ['no username', withAccount({ username: undefined }), false],
    ['issuedAt a text', withAccount({ issuedAt: '100' }), false],
    ['expiresAt infinite', withAccount({ expiresAt: Infinity }), false],
    ['expiresAt NaN', withAccount({ expiresAt: NaN }), false],
    ['no contact nor nameAr', withAccount({ contact: undefined, nameAr: 7 }), true],
  ])('%s → valid %s', (_name, value, valid) => {
    expect(readAccountRecord(value) !== undefined).toBe(valid);
  });

  it.each([
    ['both true', { assist: true, telemetry: true }, { assist: true, telemetry: true }],
    ['the text "true" is no grant', { assist: 'true', telemetry: 1 }, { assist: false, telemetry: false }],
    ['missing grants', undefined, { assist: false, telemetry: false }],
    ['grants not an object', true, { assist: false, telemetry: false }],
  ])('grants: %s', (_name, grants, expected) => {
    expect(readAccountRecord(withAccount({ grants }))?.account.grants).toEqual(expected);
  });

  it('reads missing texts as empty', () => {
    const read = readAccountRecord(withAccount({ contact: undefined, nameAr: null }));
    expect([read?.account.contact, read?.account.nameAr]).toEqual(['', '']);
  });

  it.each([
    ['JSON of a record', JSON.stringify(record), true],
    ['broken JSON', '{"raw":', false],
    ['null', null, false],
  ])('stored text: %s', (_name, text, valid) => {
    expect(parseAccountRecord(text) !== undefined).toBe(valid);
  });
});

describe('signed in and grants in force', () => {
  const read = readAccountRecord(record);
  it.each([
    ['well before expiry', 1_000_000, true],
    ['the last millisecond of the second before', 1_999_999, true],
    ['expiry equals the current second', 2_000_000, false],
    ['within the expiry second', 2_000_999, false],
    ['after expiry', 3_000_000, false],
  ])('%s', (_name, now, signedIn) => {
    expect(isSignedIn(read, now)).toBe(signedIn);
    expect(grantsOf(read, now)).toEqual({ assist: signedIn, telemetry: signedIn });
  });

  it('no record: not signed in, no grants', () => {
    expect(isSignedIn(undefined, 0)).toBe(false);
    expect(grantsOf(undefined, 0)).toEqual({ assist: false, telemetry: false });
  });
});
