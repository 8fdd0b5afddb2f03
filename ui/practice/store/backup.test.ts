import { describe, expect, it } from 'vitest';
import { backupFileName, IMPORT_DEFAULT_BPM, MAX_BACKUP_CHARS } from './backup';
import { createProgressStore, type KeyValueStorage } from './progressStore';

const at = new Date('2026-01-31T23:15:00Z');
const note = { q: 120, beats: 1, rest: false, seconds: 0.5, edited: false, cents: 3, conf: 0.9 };
const melody = { id: 'mold', createdAt: 'x', nameAr: 'سماعي', bpm: 72, notes: [note, { ...note, q: 127 }] };

function backup(fields: Record<string, unknown>): string {
  return JSON.stringify({ kind: 'ludara/backup', version: 1, savedAt: at.toISOString(), store: { melodies: [melody] }, ...fields });
}

function freshStore() {
  let text: string | null = null;
  const storage: KeyValueStorage = { getItem: () => text, setItem: (_k, v) => { text = v; } };
  return createProgressStore(storage, () => at);
}

function nested(depth: number): string {
  return '['.repeat(depth) + ']'.repeat(depth);
}

describe('backup export', () => {
  it('writes the whole store with two-space indentation under a dated name', () => {
    const store = freshStore();
    store.updateSettings({ refA4: 443 });
    const text = store.exportBackup();
    expect(text).toBe(JSON.stringify(JSON.parse(text), null, 2));
    expect(JSON.parse(text)).toEqual({ kind: 'ludara/backup', version: 1, savedAt: at.toISOString(), store: store.readStore() });
    expect(backupFileName(at)).toBe('ludara-2026-01-31.json');
  });
});

describe('importMelodies', () => {
  it.each([
    ['not JSON', 'ludara', 'unreadable'],
    ['too large to read', ' '.repeat(MAX_BACKUP_CHARS + 1), 'unreadable'],
    ['a list', '[]', 'notOurs'],
    ['another kind', backup({ kind: 'other' }), 'notOurs'],
    ['no kind', JSON.stringify({ version: 1 }), 'notOurs'],
    ['a newer version', backup({ version: 2 }), 'tooNew'],
    ['a version as text', backup({ version: '1' }), 'tooNew'],
    ['no store', backup({ store: null }), 'empty'],
    ['melodies not a list', backup({ store: { melodies: { 0: melody } } }), 'empty'],
    ['no melodies', backup({ store: { melodies: [] } }), 'empty'],
    ['only empty notes', backup({ store: { melodies: [{ ...melody, notes: [] }, { ...melody, notes: 'x' }] } }), 'empty'],
    ['no note with a pitch and a length', backup({ store: { melodies: [{ ...melody, notes: [{ ...note, q: '120' }, { ...note, beats: null }, 7] }] } }), 'empty'],
    ['more notes than a melody may hold', backup({ store: { melodies: [{ ...melody, notes: Array(5001).fill(note) }] } }), 'empty'],
    ['deeply nested notes', `{"kind":"ludara/backup","version":1,"store":{"melodies":[{"nameAr":"","bpm":60,"notes":[${nested(5000)}]}]}}`, 'empty'],
    ['deeply nested everywhere', `{"kind":"ludara/backup","version":1,"store":{"melodies":[{"notes":${nested(100000)}}]}}`, 'empty'],
  ])('%s fails with its word and changes nothing', (_name, text, failure) => {
    const store = freshStore();
    const before = JSON.stringify(store.readStore());
    expect(store.importMelodies(text)).toEqual({ added: 0, failure });
    expect(JSON.stringify(store.readStore())).toBe(before);
  });

  it('adds the melodies with notes under new ids, twice when imported twice', () => {
    const store = freshStore();
    const text = backup({ store: { melodies: [{ ...melody, notes: [] }, melody, { ...melody, nameAr: 'ب' }], settings: { refA4: 415 } } });
    expect(store.importMelodies(text)).toEqual({ added: 2 });
    expect(store.importMelodies(text)).toEqual({ added: 2 });
    const stamp = at.getTime().toString(36);
    const next = (at.getTime() + 1).toString(36);
    expect(store.readStore().melodies.map((m) => m.id)).toEqual([`m${stamp}i0`, `m${stamp}i1`, `m${next}i0`, `m${next}i1`]);
    expect(store.readStore().melodies[1]).toEqual({ ...melody, nameAr: 'ب', id: `m${stamp}i1`, createdAt: at.toISOString() });
    expect(store.settings().refA4).toBe(440);
  });

  it('gives a melody whose name is taken the next free number, in Arabic-Indic digits', () => {
    const store = freshStore();
    store.addMelody({ nameAr: 'سماعي', bpm: 60, notes: [note] });
    store.addMelody({ nameAr: 'سماعي (٢)', bpm: 60, notes: [note] });
    const text = backup({ store: { melodies: [melody, melody, { ...melody, nameAr: 'لونغا' }] } });
    expect(store.importMelodies(text)).toEqual({ added: 3 });
    expect(store.importMelodies(text)).toEqual({ added: 3 });
    expect(store.readStore().melodies.map((m) => m.nameAr)).toEqual([
      'سماعي', 'سماعي (٢)', 'سماعي (٣)', 'سماعي (٤)', 'لونغا', 'سماعي (٥)', 'سماعي (٦)', 'لونغا (٢)',
    ]);
  });

  it('copies only the known fields of a hostile melody', () => {
    const store = freshStore();
    const text = `{"kind":"ludara/backup","version":0,"store":{"melodies":[{"__proto__":{"polluted":true},"constructor":{"prototype":{"polluted":true}},"nameAr":"ا","bpm":60,"script":"<x>","notes":[{"q":120,"beats":1,"rest":false,"__proto__":{"polluted":true}}]}]}}`;
    expect(store.importMelodies(text)).toEqual({ added: 1 });
    const [added] = store.readStore().melodies;
    expect(Object.keys(added).sort()).toEqual(['bpm', 'createdAt', 'id', 'nameAr', 'notes']);
    expect(added.notes).toEqual([{ q: 120, beats: 1, rest: false, seconds: 0, edited: false, cents: 0, conf: 1 }]);
    expect(Object.getPrototypeOf(added)).toBe(Object.prototype);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  const untitled = 'لحن بلا اسم';
  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ['no name', { nameAr: undefined }, { nameAr: untitled }],
    ['a name that is not a text', { nameAr: 42 }, { nameAr: untitled }],
    ['a name past 200 characters', { nameAr: 'ل'.repeat(250) }, { nameAr: 'ل'.repeat(200) }],
    ['a name whose 200th character is outside the basic plane', { nameAr: 'ل'.repeat(199) + '𝄲'.repeat(3) }, { nameAr: 'ل'.repeat(199) + '𝄲' }],
    ['no tempo', { bpm: undefined }, { bpm: IMPORT_DEFAULT_BPM }],
    ['a tempo as text', { bpm: 'fast' }, { bpm: IMPORT_DEFAULT_BPM }],
    ['a tempo of 0', { bpm: 0 }, { bpm: IMPORT_DEFAULT_BPM }],
    ['a pitch reference of the wrong type', { refA4: 'high' }, {}],
    ['notes with cents null', { notes: [{ ...note, cents: null }] }, { notes: [{ ...note, cents: 0 }] }],
    ['notes with other fields null or missing', { notes: [{ q: 120, beats: 1, rest: null, seconds: null, edited: 'yes', conf: null }] },
      { notes: [{ q: 120, beats: 1, rest: false, seconds: 0, edited: false, cents: 0, conf: 1 }] }],
    ['one unreadable note among good ones', { notes: [note, { beats: 1 }, { ...note, q: 127 }] }, { notes: [note, { ...note, q: 127 }] }],
  ])('keeps a melody with %s, its fields at their defaults', (_name, fields, expected) => {
    const store = freshStore();
    expect(store.importMelodies(backup({ store: { melodies: [{ ...melody, ...fields }] } }))).toEqual({ added: 1 });
    const [added] = store.readStore().melodies;
    const { nameAr, bpm, notes } = melody;
    expect(added).toEqual({ nameAr, bpm, notes, ...expected, id: expect.any(String), createdAt: at.toISOString() });
  });
});
