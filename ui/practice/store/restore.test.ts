import { describe, expect, it } from 'vitest';
import { readRestorable } from './restore';
import { createProgressStore, type KeyValueStorage } from './progressStore';

const savedAt = '2026-12-01T09:30:00.000Z';
const note = { q: 120, beats: 1, rest: false, seconds: 0.5, edited: false, cents: 3, conf: 0.9 };
const full = {
  lessons: {
    'u0-l1': { status: 'done', completedAt: '2026-11-30T10:00:00.000Z' },
    'u0-l2': { status: 'done', completedAt: '2026-11-30T11:00:00.000Z' },
    'u0-l3': { status: 'inProgress', completedAt: null },
  },
  attempts: [
    { id: 1, exerciseId: 'u0-e8', instrumentId: 'oud', startedAt: savedAt, score: 91, passed: true, verdicts: [{ qIndex: 120, centsError: -4, outcome: 'hit' }] },
    { id: 2, exerciseId: 'u0-e9', startedAt: savedAt, score: 40, passed: false, verdicts: [{ qIndex: 124, centsError: null, outcome: 'missed' }] },
    { id: 3, exerciseId: 'flash', startedAt: savedAt, score: 100, passed: true, verdicts: [] },
  ],
  melodies: [{ id: 'mabc', createdAt: savedAt, editedAt: savedAt, nameAr: 'سماعي', bpm: 72, notes: [note] }],
  srs: { card1: { cardId: 'card1', dueAt: savedAt, intervalDays: 2.3, ease: 2.3, lapses: 0 } },
  settings: { refA4: 442, instrumentId: 'violin', digits: 'western', someLaterSetting: 1 },
  sessions: [{ date: '2026-11-30', seconds: 600 }],
};

const file = (store: unknown, fields: Record<string, unknown> = {}) =>
  JSON.stringify({ kind: 'ludara/backup', version: 1, savedAt, store, ...fields });

/** The full store with one part's first record (or the part itself) replaced. */
function spoilt(part: keyof typeof full, change: (value: unknown) => unknown): Record<string, unknown> {
  return { ...full, [part]: change(structuredClone(full[part])) };
}
const firstOf = (patch: Record<string, unknown>) => (value: unknown) =>
  Array.isArray(value) ? [{ ...value[0], ...patch }, ...value.slice(1)] : value;
const entryOf = (key: string, patch: Record<string, unknown>) => (value: unknown) =>
  ({ ...(value as Record<string, unknown>), [key]: { ...(value as Record<string, Record<string, unknown>>)[key], ...patch } });

describe('reading a backup to restore', () => {
  it('takes a whole valid file, with what it holds', () => {
    const reading = readRestorable(file(full));
    expect('store' in reading).toBe(true);
    if (!('store' in reading)) return;
    expect(reading.summary).toEqual({ savedAt, lessonsDone: 2, attempts: 3, melodies: 1 });
    expect(reading.store.attempts).toEqual(full.attempts);
    expect(reading.store.melodies).toEqual(full.melodies);
    expect(reading.store.srs).toEqual(full.srs);
    expect(reading.store.sessions).toEqual(full.sessions);
    // Stored settings over the defaults; one this application does not know is left out.
    expect(reading.store.settings).toMatchObject({ refA4: 442, instrumentId: 'violin', digits: 'western', metronomeBpm: 60 });
    expect(reading.store.settings).not.toHaveProperty('someLaterSetting');
  });

  it('takes an older file without some parts, which take their defaults', () => {
    const reading = readRestorable(file({ melodies: full.melodies }));
    if (!('store' in reading)) throw new Error(JSON.stringify(reading));
    expect(reading.summary).toEqual({ savedAt, lessonsDone: 0, attempts: 0, melodies: 1 });
    expect(reading.store.lessons).toEqual({});
    expect(reading.store.settings.refA4).toBe(440);
  });

  it.each<[string, string, Record<string, unknown>]>([
    ['not JSON', '{"kind": "ludara/backup",', { failure: 'unreadable' }],
    ['another program\'s file', JSON.stringify({ kind: 'other', version: 1, savedAt, store: full }), { failure: 'notOurs' }],
    ['no store', JSON.stringify({ kind: 'ludara/backup', version: 1, savedAt }), { failure: 'notOurs' }],
    ['a list', '[]', { failure: 'notOurs' }],
    ['a later version', file(full, { version: 2 }), { failure: 'tooNew' }],
    ['no version', file(full, { version: undefined }), { failure: 'tooNew' }],
    ['no date', file(full, { savedAt: 'yesterday' }), { failure: 'damaged', part: 'savedAt' }],
    ['a lesson status it never writes', file(spoilt('lessons', entryOf('u0-l3', { status: 'skipped' }))), { failure: 'damaged', part: 'lessons' }],
    ['an attempt scored above 100', file(spoilt('attempts', firstOf({ score: 101 }))), { failure: 'damaged', part: 'attempts' }],
    ['an attempt without its exercise', file(spoilt('attempts', firstOf({ exerciseId: undefined }))), { failure: 'damaged', part: 'attempts' }],
    ['a verdict that is not a record', file(spoilt('attempts', firstOf({ verdicts: ['hit'] }))), { failure: 'damaged', part: 'attempts' }],
    ['attempts that are not a list', file(spoilt('attempts', () => ({ 1: {} }))), { failure: 'damaged', part: 'attempts' }],
    ['a melody note without its pitch', file(spoilt('melodies', firstOf({ notes: [{ ...note, q: 'C4' }] }))), { failure: 'damaged', part: 'melodies' }],
    ['a melody with tempo 0', file(spoilt('melodies', firstOf({ bpm: 0 }))), { failure: 'damaged', part: 'melodies' }],
    ['a review with a bad date', file(spoilt('srs', entryOf('card1', { dueAt: 'soon' }))), { failure: 'damaged', part: 'srs' }],
    ['a reference pitch out of range', file(spoilt('settings', (s) => ({ ...(s as object), refA4: 0 }))), { failure: 'damaged', part: 'settings' }],
    ['a practice day in another form', file(spoilt('sessions', firstOf({ date: '30/11/2026' }))), { failure: 'damaged', part: 'sessions' }],
  ])('refuses %s as a whole', (_name, text, expected) => {
    expect(readRestorable(text)).toEqual(expected);
  });
});

describe('replacing the store', () => {
  function storeOver(room: number) {
    let text: string | null = null;
    const storage: KeyValueStorage = {
      getItem: () => text,
      setItem: (_k, v) => {
        if (v.length > room) throw new Error('QuotaExceededError');
        text = v;
      },
    };
    return { store: createProgressStore(storage), stored: () => text };
  }

  it('puts the restored record in place, or leaves everything as it was when it does not fit', () => {
    const reading = readRestorable(file(full));
    if (!('store' in reading)) throw new Error('unreadable');
    const roomy = storeOver(1_000_000);
    expect(roomy.store.replaceStore(reading.store)).toBe(true);
    expect(roomy.store.readStore()).toEqual(reading.store);
    expect(JSON.parse(roomy.stored()!)).toEqual(reading.store);

    const cramped = storeOver(600);
    cramped.store.updateSettings({ refA4: 445 });
    const before = cramped.stored();
    expect(cramped.store.replaceStore(reading.store)).toBe(false);
    expect(cramped.stored()).toBe(before);
    expect(cramped.store.settings().refA4).toBe(445);
    expect(cramped.store.saveFailed()).toBe(false);
  });
});
