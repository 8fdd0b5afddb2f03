import { describe, expect, it } from 'vitest';
import { clockOffset, memberRows, normaliseCode, readRoom, remainingSeconds, type Member, type RoomKind } from './rooms';

const member = (username: string, score?: number): Member => ({
  username, nameAr: username, instrumentId: 'oud', qIndex: undefined, score, present: true,
});

describe('memberRows', () => {
  it.each([
    ['challenge: 80, none, 95', 'challenge', [member('a', 80), member('b'), member('c', 95)], [['c', 1], ['a', 2], ['b', undefined]]],
    ['challenge: ties keep the service order', 'challenge', [member('a', 70), member('b', 90), member('c', 70)], [['b', 1], ['a', 2], ['c', 3]]],
    ['challenge: a zero score outranks none', 'challenge', [member('a'), member('b', 0)], [['b', 1], ['a', undefined]]],
    ['together keeps the service order', 'together', [member('a', 10), member('b', 95)], [['a', undefined], ['b', undefined]]],
    ['free keeps the service order', 'free', [member('a'), member('b', 95)], [['a', undefined], ['b', undefined]]],
  ] as const)('%s', (_name, kind, members, expected) => {
    const rows = memberRows({ kind: kind as RoomKind, members: [...members] });
    expect(rows.map((r) => [r.member.username, r.rank])).toEqual(expected);
  });
});

describe('clock offset and countdown', () => {
  const serverNow = Date.parse('2026-03-01T10:00:00.000Z');
  const startsAt = '2026-03-01T10:00:06.000Z';
  // The local clock runs 2 s ahead of the service's.
  const local = serverNow + 2000;
  const offset = clockOffset('2026-03-01T10:00:00.000Z', local);

  it('reads the offset as local minus service', () => {
    expect(offset).toBe(2000);
  });

  it.each([
    [0, 6],
    [1, 6],
    [1000, 5],
    [5000, 1],
    [5001, 1],
    [5999, 1],
    [6000, 0],
    [9000, 0],
  ])('%i ms after the answer → %s s left', (elapsed, left) => {
    expect(remainingSeconds(startsAt, offset, local + elapsed)).toBe(left);
  });

  it.each([
    ['no start', undefined, 0, undefined],
    ['start not a time', 'soon', 0, undefined],
  ])('%s', (_name, starts, off, expected) => {
    expect(remainingSeconds(starts, off, local)).toBe(expected);
  });

  it.each([['not a time'], ['']])('a serverNow of %j gives offset 0', (text) => {
    expect(clockOffset(text, local)).toBe(0);
  });
});

describe('readRoom', () => {
  it('reads members with their defaults', () => {
    const room = readRoom({
      room: {
        code: 'ABCDE', host: 'samir', kind: 'challenge', members: [{ username: 'x', qIndex: 138, score: null }, 'junk'],
        youAreHost: true, serverNow: '2026-03-01T10:00:00Z',
      },
    });
    expect(room).toMatchObject({ code: 'ABCDE', kind: 'challenge', exerciseId: undefined, startsAt: undefined, youAreHost: true });
    expect(room?.members).toEqual([{ username: 'x', nameAr: '', instrumentId: 'oud', qIndex: 138, score: undefined, present: false }]);
  });

  it.each([[null], [{}], [{ room: { host: 'x' } }]])('no room in %j', (value) => {
    expect(readRoom(value)).toBeUndefined();
  });
});

describe('normaliseCode', () => {
  it.each([
    ['  abcde ', 'ABCDE'],
    ['AbC', 'ABC'],
    ['f z k g t', 'FZKGT'],
    ['fzk gt', 'FZKGT'],
    ['fzk-gt', 'FZKGT'],
    ['FZK–GT\t', 'FZKGT'],
    ['\u00a0fzkgt\u00a0', 'FZKGT'],
  ])('%j → %s', (typed, code) => {
    expect(normaliseCode(typed)).toBe(code);
  });
});
