import { describe, expect, it } from 'vitest';
import {
  type Maqam, type NoteSource, buildFrom, identifyJins, jinsById, jinsNotes, jinsSegments, maqamById,
  maqamIntervals, maqamNotes, notesOf, scaleById, scaleNotes, sourceBrackets, transposeOctaves,
} from './catalogues';
import { makeNote, parseNote } from './notes';

const latins = (notes: { latin: string }[]) => notes.map((n) => n.latin);

/** A maqam's name, steps, qIndex and spelling, each degree on the next letter; returns the maqam. */
function expectSpelled({ id, nameAr, intervals, q, notes }: { id: string; nameAr: string; intervals: number[]; q: number[]; notes: string[] }): Maqam {
    const maqam = maqamById(id);
    expect(maqam.nameAr).toBe(nameAr);
    expect(maqamIntervals(maqam)).toEqual(intervals);
    const spelled = maqamNotes(maqam);
    expect(spelled.map((n) => n.qIndex)).toEqual(q);
    expect(latins(spelled)).toEqual(notes);
    expect(spelled.map((n) => n.letter)).toEqual([0, 1, 2, 3, 4, 5, 6, 7].map((i) => (spelled[0].letter + i) % 7));
    return maqam;
}

describe('scales', () => {
  it.each([
    { id: 'major_do', notes: ['C4', 'D4', 'E4', 'F4', 'G4', 'A4', 'B4', 'C5'] },
    { id: 'major_sol', notes: ['G4', 'A4', 'B4', 'C5', 'D5', 'E5', 'F♯5', 'G5'] },
    { id: 'major_re', notes: ['D4', 'E4', 'F♯4', 'G4', 'A4', 'B4', 'C♯5', 'D5'] },
    { id: 'major_la', notes: ['A3', 'B3', 'C♯4', 'D4', 'E4', 'F♯4', 'G♯4', 'A4'] },
    { id: 'minor_la', notes: ['A3', 'B3', 'C4', 'D4', 'E4', 'F4', 'G4', 'A4'] },
  ])('$id', ({ id, notes }) => {
    expect(latins(scaleNotes(scaleById(id)))).toEqual(notes);
  });
});

describe('maqam rast', () => {
  const rast = maqamById('rast');
  it('spells the third and seventh degrees with half-flats', () => {
    expect(maqamIntervals(rast)).toEqual([4, 3, 3, 4, 4, 3, 3]);
    const notes = maqamNotes(rast);
    expect(notes.map((n) => n.qIndex)).toEqual([120, 124, 127, 130, 134, 138, 141, 144]);
    expect(latins(notes)).toEqual(['C4', 'D4', 'E𝄳4', 'F4', 'G4', 'A4', 'B𝄳4', 'C5']);
  });
  it('moves by octaves', () => {
    expect(maqamNotes(rast, -1)[0].latin).toBe('C3');
    expect(maqamNotes(rast, 1)[7].latin).toBe('C6');
  });
  it('labels its two ajnas', () => {
    expect(jinsSegments(rast)).toEqual([
      { from: 0, to: 3, labelAr: 'جنس راست' },
      { from: 4, to: 7, labelAr: 'جنس راست' },
    ]);
  });
});

describe('maqamat beyond rast', () => {
  it.each([
    {
      id: 'bayati', nameAr: 'مقام البياتي', intervals: [3, 3, 4, 4, 2, 4, 4],
      q: [124, 127, 130, 134, 138, 140, 144, 148], notes: ['D4', 'E𝄳4', 'F4', 'G4', 'A4', 'B♭4', 'C5', 'D5'],
      labels: ['جنس بياتي', 'جنس كرد'],
    },
    {
      id: 'hijaz', nameAr: 'مقام الحجاز', intervals: [2, 6, 2, 4, 2, 4, 4],
      q: [124, 126, 132, 134, 138, 140, 144, 148], notes: ['D4', 'E♭4', 'F♯4', 'G4', 'A4', 'B♭4', 'C5', 'D5'],
      labels: ['جنس حجاز', 'جنس كرد'],
    },
    {
      id: 'nahawand', nameAr: 'مقام النهاوند', intervals: [4, 2, 4, 4, 2, 6, 2],
      q: [120, 124, 126, 130, 134, 136, 142, 144], notes: ['C4', 'D4', 'E♭4', 'F4', 'G4', 'A♭4', 'B4', 'C5'],
      labels: ['جنس نهاوند', 'جنس حجاز'],
    },
    {
      id: 'kurd', nameAr: 'مقام الكرد', intervals: [2, 4, 4, 4, 2, 4, 4],
      q: [124, 126, 130, 134, 138, 140, 144, 148], notes: ['D4', 'E♭4', 'F4', 'G4', 'A4', 'B♭4', 'C5', 'D5'],
      labels: ['جنس كرد', 'جنس كرد'],
    },
    {
      id: 'ajam', nameAr: 'مقام العجم', intervals: [4, 4, 2, 4, 4, 4, 2],
      q: [116, 120, 124, 126, 130, 134, 138, 140], notes: ['B♭3', 'C4', 'D4', 'E♭4', 'F4', 'G4', 'A4', 'B♭4'],
      labels: ['جنس عجم', 'جنس عجم'],
    },
  ])('$id spells every degree on its own letter', ({ id, nameAr, intervals, q, notes, labels }) => {
    const maqam = expectSpelled({ id, nameAr, intervals, q, notes });
    expect(jinsSegments(maqam)).toEqual([
      { from: 0, to: 3, labelAr: labels[0] },
      { from: 4, to: 7, labelAr: labels[1] },
    ]);
  });
  it('moves ajam down an octave from B flat 3', () => {
    expect(latins(notesOf({ maqamId: 'ajam', octaveShift: -1, direction: 'descending' }))).toEqual(
      ['B♭3', 'A3', 'G3', 'F3', 'E♭3', 'D3', 'C3', 'B♭2']);
  });
  it('brackets a trichord root over its three notes and the branch after the gap', () => {
    const maqam: Maqam = { id: 'm', nameAr: '', tonicSpec: 'Ed4', rootJins: 'sikah', branchJins: 'kurd', branchStartQ: 11 };
    expect(latins(maqamNotes(maqam))).toEqual(['E𝄳4', 'F4', 'G4', 'A4', 'B♭4', 'C5', 'D5']);
    expect(jinsSegments(maqam)).toEqual([
      { from: 0, to: 2, labelAr: 'جنس سيكاه' },
      { from: 3, to: 6, labelAr: 'جنس كرد' },
    ]);
  });
});

describe('maqamat listed with their own steps and ajnas', () => {
  it.each([
    {
      id: 'saba', nameAr: 'مقام الصبا', intervals: [3, 3, 2, 6, 2, 4, 2],
      q: [124, 127, 130, 132, 138, 140, 144, 146], notes: ['D4', 'E𝄳4', 'F4', 'G♭4', 'A4', 'B♭4', 'C5', 'D♭5'],
      brackets: [{ from: 0, to: 3, labelAr: 'جنس صبا' }, { from: 2, to: 5, labelAr: 'جنس حجاز' }],
    },
    {
      id: 'sikah', nameAr: 'مقام السيكاه', intervals: [3, 4, 4, 3, 3, 4, 3],
      q: [127, 130, 134, 138, 141, 144, 148, 151], notes: ['E𝄳4', 'F4', 'G4', 'A4', 'B𝄳4', 'C5', 'D5', 'E𝄳5'],
      brackets: [{ from: 0, to: 2, labelAr: 'جنس سيكاه' }, { from: 2, to: 5, labelAr: 'جنس راست' }],
    },
  ])('$id spells every degree on its own letter', ({ id, nameAr, intervals, q, notes, brackets }) => {
    const maqam = expectSpelled({ id, nameAr, intervals, q, notes });
    expect(jinsSegments(maqam)).toEqual(brackets);
  });
  it('saba closes on D flat, a half tone short of the octave', () => {
    const notes = maqamNotes(maqamById('saba'));
    expect(notes[7].qIndex - notes[0].qIndex).toBe(22);
  });
  it('each bracket holds exactly the notes of its jins', () => {
    for (const id of ['saba', 'sikah']) {
      const maqam = maqamById(id);
      const notes = maqamNotes(maqam);
      for (const bracket of jinsSegments(maqam)) {
        const steps = notes.slice(bracket.from, bracket.to + 1).slice(1).map((n, i) => n.qIndex - notes[bracket.from + i].qIndex);
        const jins = ['saba', 'sikah', 'rast', 'hijaz'].map(jinsById).find((j) => j.nameAr === bracket.labelAr);
        expect(steps, `${id} ${bracket.labelAr}`).toEqual(jins?.intervals);
      }
    }
  });
});

describe('descending forms', () => {
  it.each<{ name: string; source: NoteSource; notes: string[]; brackets: { from: number; to: number; labelAr: string }[] }>([
    {
      name: 'rast comes down with B flat', source: { maqamId: 'rast', direction: 'descending' },
      notes: ['C5', 'B♭4', 'A4', 'G4', 'F4', 'E𝄳4', 'D4', 'C4'],
      brackets: [{ from: 0, to: 3, labelAr: 'جنس نهاوند' }, { from: 4, to: 7, labelAr: 'جنس راست' }],
    },
    {
      name: 'nahawand comes down with B flat and A flat', source: { maqamId: 'nahawand', direction: 'descending' },
      notes: ['C5', 'B♭4', 'A♭4', 'G4', 'F4', 'E♭4', 'D4', 'C4'],
      brackets: [{ from: 0, to: 3, labelAr: 'جنس كرد' }, { from: 4, to: 7, labelAr: 'جنس نهاوند' }],
    },
    {
      name: 'a maqam without a descending form reverses', source: { maqamId: 'bayati', direction: 'descending', octaveShift: -1 },
      notes: ['D4', 'C4', 'B♭3', 'A3', 'G3', 'F3', 'E𝄳3', 'D3'],
      brackets: [{ from: 0, to: 3, labelAr: 'جنس كرد' }, { from: 4, to: 7, labelAr: 'جنس بياتي' }],
    },
    {
      name: 'rast up with B half-flat and down with B flat, the top once',
      source: { maqamId: 'rast', direction: 'ascendingDescending' },
      notes: ['C4', 'D4', 'E𝄳4', 'F4', 'G4', 'A4', 'B𝄳4', 'C5', 'B♭4', 'A4', 'G4', 'F4', 'E𝄳4', 'D4', 'C4'],
      brackets: [
        { from: 0, to: 3, labelAr: 'جنس راست' }, { from: 4, to: 7, labelAr: 'جنس راست' },
        { from: 7, to: 10, labelAr: 'جنس نهاوند' }, { from: 11, to: 14, labelAr: 'جنس راست' },
      ],
    },
    {
      name: 'saba down from D flat, its ajnas mirrored', source: { maqamId: 'saba', direction: 'descending' },
      notes: ['D♭5', 'C5', 'B♭4', 'A4', 'G♭4', 'F4', 'E𝄳4', 'D4'],
      brackets: [{ from: 2, to: 5, labelAr: 'جنس حجاز' }, { from: 4, to: 7, labelAr: 'جنس صبا' }],
    },
  ])('$name', ({ source, notes, brackets }) => {
    expect(latins(notesOf(source))).toEqual(notes);
    expect(sourceBrackets(source)).toEqual(brackets);
  });
  it('leaves the ascending forms of rast and nahawand as they were', () => {
    expect(latins(notesOf({ maqamId: 'rast' }))).toEqual(['C4', 'D4', 'E𝄳4', 'F4', 'G4', 'A4', 'B𝄳4', 'C5']);
    expect(latins(notesOf({ maqamId: 'nahawand', direction: 'ascending' }))).toEqual(['C4', 'D4', 'E♭4', 'F4', 'G4', 'A♭4', 'B4', 'C5']);
    expect(sourceBrackets({ maqamId: 'rast' })).toEqual(jinsSegments(maqamById('rast')));
  });
  it.each<{ source: NoteSource; notes: string[] }>([
    { source: { jinsId: 'hijaz', jinsTonic: 'D4', direction: 'ascendingDescending' }, notes: ['D4', 'E♭4', 'F♯4', 'G4', 'F♯4', 'E♭4', 'D4'] },
    { source: { notes: ['C4', 'Ed4'], direction: 'ascendingDescending' }, notes: ['C4', 'E𝄳4', 'C4'] },
  ])('a jins or a note list goes both ways the same road', ({ source, notes }) => {
    expect(latins(notesOf(source))).toEqual(notes);
  });
  it('brackets only maqam sources', () => {
    expect(sourceBrackets({ jinsId: 'rast' })).toBeUndefined();
    expect(sourceBrackets({ scaleId: 'major_do', maqamId: 'rast' })).toBeUndefined();
  });
});

describe('ajnas', () => {
  it.each([
    { id: 'rast', notes: ['C4', 'D4', 'E𝄳4', 'F4'] },
    { id: 'bayati', notes: ['C4', 'D𝄳4', 'E♭4', 'F4'] },
    { id: 'nahawand', notes: ['C4', 'D4', 'E♭4', 'F4'] },
    { id: 'hijaz', notes: ['C4', 'D♭4', 'E4', 'F4'] },
    { id: 'ajam', notes: ['C4', 'D4', 'E4', 'F4'] },
    { id: 'kurd', notes: ['C4', 'D♭4', 'E♭4', 'F4'] },
  ])('$id on C4', ({ id, notes }) => {
    expect(latins(jinsNotes(jinsById(id), parseNote('C4')))).toEqual(notes);
  });
  it.each([
    { id: 'saba', nameAr: 'جنس صبا', tonic: 'D4', q: [124, 127, 130, 132], notes: ['D4', 'E𝄳4', 'F4', 'G♭4'] },
    { id: 'sikah', nameAr: 'جنس سيكاه', tonic: 'Ed4', q: [127, 130, 134], notes: ['E𝄳4', 'F4', 'G4'] },
  ])('$id on its usual tonic', ({ id, nameAr, tonic, q, notes }) => {
    const jins = jinsById(id);
    expect(jins.nameAr).toBe(nameAr);
    const spelled = notesOf({ jinsId: id, jinsTonic: tonic });
    expect(spelled.map((n) => n.qIndex)).toEqual(q);
    expect(latins(spelled)).toEqual(notes);
  });
  it('bayati uses 123 and 126 as D half-flat and E flat', () => {
    const notes = jinsNotes(jinsById('bayati'), parseNote('C4'));
    expect(notes.slice(1, 3).map((n) => [n.qIndex, n.accidental.id])).toEqual([[123, 'halfFlat'], [126, 'flat']]);
  });
});

describe('buildFrom', () => {
  it('crosses from B to C into the next octave', () => {
    expect(latins(buildFrom(parseNote('B3'), [2, 4]))).toEqual(['B3', 'C4', 'D4']);
  });
  it('fails on a step that needs more than a whole tone of alteration', () => {
    expect(() => buildFrom(parseNote('C4'), [4, 10])).toThrow('تعذّر تهجئة الدرجة التالية بعد D4 ببعد 10 ربع تون');
  });
  it('transposes keeping letter and accidental', () => {
    expect(transposeOctaves(parseNote('Ed4'), -2).latin).toBe('E𝄳2');
  });
});

describe('notesOf', () => {
  it.each<{ name: string; source: NoteSource; notes: string[] }>([
    { name: 'jins without tonic starts on C4', source: { jinsId: 'hijaz' }, notes: ['C4', 'D♭4', 'E4', 'F4'] },
    { name: 'descending jins starts on F4', source: { jinsId: 'hijaz', direction: 'descending' }, notes: ['F4', 'E4', 'D♭4', 'C4'] },
    { name: 'jins on a tonic, shifted', source: { jinsId: 'rast', jinsTonic: 'G3', octaveShift: 1 }, notes: ['G4', 'A4', 'B𝄳4', 'C5'] },
    { name: 'scale shifted down', source: { scaleId: 'major_do', octaveShift: -1 }, notes: ['C3', 'D3', 'E3', 'F3', 'G3', 'A3', 'B3', 'C4'] },
    { name: 'scale before maqam', source: { scaleId: 'minor_la', maqamId: 'rast' }, notes: ['A3', 'B3', 'C4', 'D4', 'E4', 'F4', 'G4', 'A4'] },
    { name: 'plain notes are not shifted', source: { notes: ['Ed4', 'C4'], octaveShift: 1 }, notes: ['E𝄳4', 'C4'] },
    { name: 'plain notes descending', source: { notes: ['Ed4', 'C4'], direction: 'descending' }, notes: ['C4', 'E𝄳4'] },
  ])('$name', ({ source, notes }) => {
    expect(latins(notesOf(source))).toEqual(notes);
  });

  it.each<{ source: NoteSource; message: string }>([
    { source: { scaleId: 'major_mi' }, message: 'سلم غير معروف: major_mi' },
    { source: { maqamId: 'zanjaran' }, message: 'مقام غير معروف: zanjaran' },
    { source: { jinsId: 'jiharkah' }, message: 'جنس غير معروف: jiharkah' },
    { source: {}, message: 'لا يوجد تعريف للنغمات في هذا التمرين' },
    { source: { notes: ['C4', 'X4'] }, message: 'تعذّر تحليل اسم النغمة: "X4"' },
  ])('fails with $message', ({ source, message }) => {
    expect(() => notesOf(source)).toThrow(message);
  });

  it.each<{ maqam: Maqam; message: string }>([
    { maqam: { id: 'm1', nameAr: '', tonicSpec: 'C4', rootJins: 'jiharkah', branchJins: 'rast', branchStartQ: 14 }, message: 'جنس غير معروف في m1' },
    { maqam: { id: 'm2', nameAr: '', tonicSpec: 'C4', rootJins: 'rast', branchJins: 'rast', branchStartQ: 8 }, message: 'جنس الفرع في m2 يبدأ قبل نهاية جنس الأصل' },
  ])('a broken maqam fails with $message', ({ maqam, message }) => {
    expect(() => maqamNotes(maqam)).toThrow(message);
  });
});

describe('identifyJins', () => {
  const melody = (...q: number[]) => q.map((qIndex) => ({ qIndex }));
  it.each([
    { name: 'rast on C', notes: melody(120, 124, 127, 130), jins: 'rast', tonic: 0 },
    { name: 'ajam on C', notes: melody(120, 124, 128, 130), jins: 'ajam', tonic: 0 },
    { name: 'hijaz on C', notes: melody(120, 122, 128, 130), jins: 'hijaz', tonic: 0 },
    { name: 'rast on C across octaves and repeats', notes: melody(130, 127, 124, 120, 144, 96, 124), jins: 'rast', tonic: 0 },
    { name: 'bayati on D', notes: melody(124, 127, 130, 134), jins: 'bayati', tonic: 4 },
  ])('$name', ({ notes, jins, tonic }) => {
    expect(identifyJins(notes)).toMatchObject({ jins: { id: jins }, tonicPitchClass: tonic, covered: 4 });
  });

  it('still names every tetrachord on every tonic after saba and sikah joined the catalogue', () => {
    for (const id of ['rast', 'bayati', 'nahawand', 'hijaz', 'ajam', 'kurd', 'saba']) {
      for (let tonic = 0; tonic < 24; tonic++) {
        const notes = jinsNotes(jinsById(id), makeNote(0, 'natural', 4)).map((n) => ({ qIndex: n.qIndex + tonic }));
        expect(identifyJins(notes), `${id} on ${tonic}`).toMatchObject({ jins: { id }, tonicPitchClass: tonic });
      }
    }
  });
  it('names saba on D from D E half-flat F G flat', () => {
    expect(identifyJins(melody(124, 127, 130, 132))).toMatchObject({ jins: { id: 'saba' }, tonicPitchClass: 4, covered: 4 });
  });

  it.each([
    { name: 'sikah, three pitch classes', notes: melody(127, 130, 134) },
    { name: 'three pitch classes', notes: melody(120, 124, 127) },
    { name: 'five pitch classes', notes: melody(120, 124, 127, 130, 134) },
    { name: 'no jins fits', notes: melody(120, 121, 122, 123) },
    { name: 'rests do not count', notes: [...melody(120, 124, 127), { qIndex: 130, rest: true }] },
  ])('$name → none', ({ notes }) => {
    expect(identifyJins(notes)).toBeNull();
  });
});
