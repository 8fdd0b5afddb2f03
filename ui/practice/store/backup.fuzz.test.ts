// Generated hostile backups: whatever the file holds, importing it never throws, keeps only the
// checked fields with their checked types, and adds a bounded number of melodies and notes.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { BACKUP_KIND, importedMelodies } from './backup';
import { createProgressStore, type KeyValueStorage } from './progressStore';
import type { Melody } from './records';

const at = new Date('2026-01-31T23:15:00Z');
const runs = { numRuns: 300 };

const MELODY_KEYS = ['bpm', 'createdAt', 'editedAt', 'id', 'nameAr', 'notes'];
const NOTE_KEYS = ['beats', 'cents', 'conf', 'edited', 'q', 'rest', 'seconds'];

// What every imported melody must be, field by field.
function checkMelody(melody: Melody): void {
  expect(MELODY_KEYS).toEqual(expect.arrayContaining(Object.keys(melody)));
  expect(Object.getPrototypeOf(melody)).toBe(Object.prototype);
  expect(typeof melody.nameAr).toBe('string');
  expect(melody.nameAr.length).toBeLessThanOrEqual(200);
  expect(Number.isFinite(melody.bpm) && melody.bpm > 0 && melody.bpm <= 1000).toBe(true);
  if ('editedAt' in melody) expect(typeof melody.editedAt === 'string' && melody.editedAt.length <= 40).toBe(true);
  expect(melody.notes.length).toBeGreaterThan(0);
  expect(melody.notes.length).toBeLessThanOrEqual(5000);
  for (const note of melody.notes) {
    expect(Object.keys(note).sort()).toEqual(NOTE_KEYS);
    expect(Number.isInteger(note.q) && Math.abs(note.q) <= 1000).toBe(true);
    expect(Number.isFinite(note.beats) && note.beats >= 0).toBe(true);
    expect(typeof note.rest).toBe('boolean');
    expect(typeof note.edited).toBe('boolean');
    for (const n of [note.seconds, note.cents, note.conf]) expect(Number.isFinite(n)).toBe(true);
  }
}

function checkImport(text: string): void {
  const result = importedMelodies(text, at);
  if ('failure' in result) return;
  expect(result.melodies.length).toBeGreaterThan(0);
  expect(result.melodies.length).toBeLessThanOrEqual(1000);
  result.melodies.forEach(checkMelody);
  expect(new Set(result.melodies.map((m) => m.id)).size).toBe(result.melodies.length);
}

// Any JSON value, with the keys that reach prototypes among the ordinary ones.
const hostileKey = fc.oneof(fc.string(), fc.constantFrom('__proto__', 'constructor', 'prototype', 'toString'));
const anyValue: fc.Arbitrary<unknown> = fc.letrec((tie) => ({
  value: fc.oneof({ depthSize: 'small', withCrossShrink: true },
    fc.constantFrom(null, true, false, 0, -0, 1e308, -1, 0.5, 2 ** 53, ''),
    fc.double(), fc.integer(), fc.string({ unit: 'binary' }),
    fc.array(tie('value'), { maxLength: 4 }),
    fc.dictionary(hostileKey, tie('value'), { maxKeys: 4 })),
})).value;

// A note or a melody: its known fields each either well formed or any value, plus stray keys.
function recordOf(fields: Record<string, fc.Arbitrary<unknown>>): fc.Arbitrary<Record<string, unknown>> {
  const mixed = Object.fromEntries(Object.entries(fields).map(([k, good]) => [k, fc.oneof(good, anyValue)]));
  return fc.tuple(fc.record(mixed, { requiredKeys: [] }), fc.dictionary(hostileKey, anyValue, { maxKeys: 3 }))
    .map(([known, stray]) => ({ ...stray, ...known }));
}
const note = recordOf({
  q: fc.integer({ min: -1100, max: 1100 }), beats: fc.double(), rest: fc.boolean(), seconds: fc.double(),
  edited: fc.boolean(), cents: fc.double(), conf: fc.double(),
});
const melody = recordOf({
  nameAr: fc.string({ maxLength: 300 }), bpm: fc.double({ min: -10, max: 2000 }), editedAt: fc.string({ maxLength: 60 }),
  id: fc.string(), createdAt: fc.string(), notes: fc.array(note, { maxLength: 8 }),
});
const backupDocument = fc.record({
  kind: fc.oneof(fc.constant(BACKUP_KIND), anyValue),
  version: fc.oneof(fc.constantFrom(0, 1, 1.5, 2, -1), anyValue),
  store: fc.oneof(fc.record({ melodies: fc.oneof(fc.array(melody, { maxLength: 6 }), anyValue) }), anyValue),
}, { requiredKeys: [] });

const prototypeNames = Object.getOwnPropertyNames(Object.prototype);

function freshStore() {
  let text: string | null = null;
  const storage: KeyValueStorage = { getItem: () => text, setItem: (_k, v) => { text = v; } };
  return createProgressStore(storage, () => at);
}

describe('importing generated backups', () => {
  it.each<[string, fc.Arbitrary<string>]>([
    ['any text', fc.string({ unit: 'binary', maxLength: 400 })],
    ['any JSON value', anyValue.map((v) => JSON.stringify(v) ?? 'undefined')],
    ['backup-shaped documents with hostile fields', backupDocument.map((d) => JSON.stringify(d))],
    ['valid backups cut or spliced at a random place', fc.tuple(backupDocument, fc.nat(), fc.string({ maxLength: 8 }))
      .map(([d, cut, splice]) => { const text = JSON.stringify({ ...d, kind: BACKUP_KIND, version: 1 }); const place = cut % (text.length + 1); return text.slice(0, place) + splice + text.slice(place + splice.length); })],
  ])('%s: never throws and keeps only checked fields', (_name, texts) => {
    fc.assert(fc.property(texts, (text) => { checkImport(text); }), runs);
  });

  it('adds to the store exactly the melodies the importer keeps, and changes nothing else', () => {
    fc.assert(fc.property(backupDocument, (document) => {
      const store = freshStore();
      const text = JSON.stringify({ ...document, kind: BACKUP_KIND, version: 1 });
      const { melodies: before, ...rest } = store.readStore();
      const kept = importedMelodies(text, at);
      const outcome = store.importMelodies(text);
      const { melodies: after, ...restAfter } = store.readStore();
      expect(restAfter).toEqual(rest);
      expect(after.length - before.length).toBe(outcome.added);
      expect(outcome.added).toBe('melodies' in kept ? kept.melodies.length : 0);
      expect(Object.getOwnPropertyNames(Object.prototype)).toEqual(prototypeNames);
    }), { numRuns: 150 });
  });
});
