import { describe, expect, it } from 'vitest';
import type { Melody } from './melody';
import { chipText, playbackNotes, pushUndo, saveMelody, type SaveStore, smoothingLine } from './composeModel';
import { note, rest, timedMelody } from './testTakes';

describe('pushUndo', () => {
  it('keeps only the last 25 states after 26 edits', () => {
    let stack: Melody[] = [];
    for (let bpm = 1; bpm <= 26; bpm++) stack = pushUndo(stack, { bpm, bpmGuessed: false, notes: [] });
    expect(stack).toHaveLength(25);
    expect(stack[0].bpm).toBe(2);
    expect(stack.at(-1)?.bpm).toBe(26);
  });
});

/** A store holding ids; `updateMelody` fails for an id deleted elsewhere. */
function fakeStore(ids: string[]): SaveStore & { ids: string[] } {
  let next = 0;
  return {
    ids,
    addMelody: () => {
      const id = `new${(next += 1)}`;
      ids.push(id);
      return id;
    },
    updateMelody: (id) => ids.includes(id),
  };
}

describe('saveMelody', () => {
  const melody = timedMelody([note(120, 1)]);

  it.each([
    ['a new melody is added and edited from then on', [], null, false, false, 'new1', false, ['new1']],
    ['an edited melody is written over', ['m1'], 'm1', false, false, 'm1', false, ['m1']],
    ['a copy is added beside it', ['m1'], 'm1', false, true, 'new1', false, ['m1', 'new1']],
    ['one deleted elsewhere is added anew and says so', [], 'm1', false, false, 'new1', true, ['new1']],
    ['a copy clears the notice', ['new1'], 'new1', true, true, 'new1', false, ['new1', 'new1']],
  ] as const)('%s', (_why, ids, editedId, savedGone, copy, expectedId, expectedGone, expectedIds) => {
    const store = fakeStore([...ids]);
    const after = saveMelody(store, melody, '  ', { editedId, savedGone }, copy);
    expect(after).toEqual({ editedId: expectedId, savedGone: expectedGone });
    expect(store.ids).toEqual(expectedIds);
  });

  it('saving again after the notice updates the new melody', () => {
    const store = fakeStore([]);
    const first = saveMelody(store, melody, 'لحن', { editedId: 'gone', savedGone: false }, false);
    const second = saveMelody(store, melody, 'لحن', first, false);
    expect(second.editedId).toBe(first.editedId);
    expect(store.ids).toEqual(['new1']);
  });

  it('names an unnamed melody and stores the trimmed name', () => {
    const names: string[] = [];
    const store: SaveStore = { addMelody: (m) => (names.push(m.nameAr), 'x'), updateMelody: () => true };
    saveMelody(store, melody, '   ', { editedId: null, savedGone: false }, false);
    saveMelody(store, melody, '  سماعي  ', { editedId: null, savedGone: false }, false);
    expect(names).toEqual(['لحن بلا اسم', 'سماعي']);
  });
});

describe('playbackNotes', () => {
  it.each([
    ['notes follow each other, cut 30 ms short', [note(120, 1, { beats: 1 }), note(124, 1, { beats: 0.5 })], 60, [[120, 0, 970], [124, 1000, 470]]],
    ['a rest leaves its time silent', [note(120, 1, { beats: 1 }), rest(1, { beats: 1 }), note(124, 1, { beats: 1 })], 120, [[120, 0, 470], [124, 1000, 470]]],
    ['a short note still sounds 120 ms', [note(120, 1, { beats: 0.25 }), note(124, 1, { beats: 0.25 })], 200, [[120, 0, 120], [124, 75, 120]]],
  ])('%s', (_why, notes, bpm, expected) => {
    expect(playbackNotes({ bpm, bpmGuessed: false, notes }).map((n) => [n.qIndex, n.atMillis, n.millis])).toEqual(expected);
  });
});

describe('chipText', () => {
  it('marks loose lengths and shaky pitches', () => {
    expect(chipText([note(120, 1, { loose: true }), rest(1, { confidence: 0.1 }), note(127, 1, { confidence: 0.5 })]))
      .toEqual(['دو — راست — C4 ≈', 'سكتة', 'مي نصف بيمول — سيكاه — E𝄳4 ؟']);
  });
});

describe('smoothingLine', () => {
  const report = { slides: 0, octavesRepaired: 0, breathsBridged: 0, drifting: 0, wobblesMerged: 0, steadied: 0, wobbleCents: 11.6, steadyRuns: 3, idle: false, plainNotes: 2 };
  const melody = (changes: object): Melody => ({ ...timedMelody([note(120, 1), note(124, 1)]), smoothing: { ...report, ...changes } });

  it.each([
    ['idle says nothing', { idle: true }, null],
    ['the same count as plain', {}, 'ثبّتّ ٣ نغمة، وكان صوتك يتأرجح نحو ١٢ سنتاً حولها.'],
    ['a different count, breaths and octaves', { plainNotes: 5, breathsBridged: 2, octavesRepaired: 4 },
      'ثبّتّ ٣ نغمة، وكان صوتك يتأرجح نحو ١٢ سنتاً حولها. بلا تنعيم كنت سأكتب ٥ نغمة، ومعه ٢. وعددت ٢ شهقة داخل نغمة لا فاصلاً بين نغمتين. وأصلحت أوكتافاً سقط من الكاشف لحظة.'],
  ])('%s', (_why, changes, line) => {
    expect(smoothingLine(melody(changes))).toBe(line);
  });
});
