import { describe, expect, it } from 'vitest';
import { accidentals } from './accidentals';
import { setNumeralMode } from './arabicText';
import {
  defaultSpelling, easternName, intervalName, intervalsOf, makeNote, noteAtOffset, noteLabel,
  noteNameText, parseNote, semitoneLabel, shortNoteLabel, spellSequence, spellingNearLetter, spellingsOf,
} from './notes';

const latins = (notes: { latin: string }[]) => notes.map((n) => n.latin);

describe('accidentals', () => {
  it('has unique offsets −4..+4 and lowering sizes with a true minus sign', () => {
    expect(new Set(accidentals.map((a) => a.q)).size).toBe(9);
    for (const a of accidentals.filter((x) => x.group === 'خفض')) expect(a.sizeAr.startsWith('\u2212')).toBe(true);
  });
});

describe('parseNote', () => {
  it.each([
    { text: ' Ed4 ', letter: 2, accidental: 'halfFlat', octave: 4, q: 127, latin: 'E𝄳4', eastern: 'سيكاه' },
    { text: 'C4', letter: 0, accidental: 'natural', octave: 4, q: 120, latin: 'C4', eastern: 'راست' },
    { text: 'F#3', letter: 3, accidental: 'sharp', octave: 3, q: 108, latin: 'F♯3', eastern: null },
    { text: 'Bb-1', letter: 6, accidental: 'flat', octave: -1, q: 20, latin: 'B♭-1', eastern: null },
    { text: 'F##3', letter: 3, accidental: 'doubleSharp', octave: 3, q: 110, latin: 'F𝄪3', eastern: 'نوا' },
    { text: 'C++4', letter: 0, accidental: 'sharpAndHalf', octave: 4, q: 123, latin: 'C♯𝄲4', eastern: null },
    { text: 'Edb4', letter: 2, accidental: 'flatAndHalf', octave: 4, q: 125, latin: 'E♭𝄳4', eastern: null },
    { text: 'Ebb4', letter: 2, accidental: 'doubleFlat', octave: 4, q: 124, latin: 'E𝄫4', eastern: 'دوكاه' },
    { text: 'Cb4', letter: 0, accidental: 'flat', octave: 4, q: 118, latin: 'C♭4', eastern: null },
    { text: 'Bd4', letter: 6, accidental: 'halfFlat', octave: 4, q: 141, latin: 'B𝄳4', eastern: 'أوج' },
    { text: 'En4', letter: 2, accidental: 'natural', octave: 4, q: 128, latin: 'E4', eastern: 'بوسليك' },
  ])('$text', ({ text, letter, accidental, octave, q, latin, eastern }) => {
    const note = parseNote(text);
    expect(note).toMatchObject({ letter, octave, qIndex: q, latin, arabicName: eastern });
    expect(note.accidental.id).toBe(accidental);
  });

  it.each([
    { text: 'H4', message: 'تعذّر تحليل اسم النغمة: "H4"' },
    { text: 'E4x', message: 'تعذّر تحليل اسم النغمة: "E4x"' },
    { text: 'E', message: 'تعذّر تحليل اسم النغمة: "E"' },
    { text: 'e4', message: 'تعذّر تحليل اسم النغمة: "e4"' },
    { text: 'E d4', message: 'تعذّر تحليل اسم النغمة: "E d4"' },
    { text: 'E#b4', message: 'علامة تحويل غير معروفة في "E#b4"' },
    { text: 'Eddd4', message: 'علامة تحويل غير معروفة في "Eddd4"' },
  ])('rejects $text', ({ text, message }) => {
    expect(() => parseNote(text)).toThrow(message);
  });

  it('writes the note-name text back', () => {
    for (const text of ['Ed4', 'C4', 'F#3', 'Bb-1', 'C++5', 'Edb4']) expect(noteNameText(parseNote(text))).toBe(text);
  });
});

describe('spellingsOf', () => {
  it.each([
    { q: 120, first: ['C4', 'B♯3', 'D𝄫4'] },
    { q: 122, first: ['C♯4', 'D♭4'] },
    { q: 127, first: ['E𝄳4', 'D♯𝄲4', 'F♭𝄳4'] },
    { q: 9, first: ['E𝄲-1', 'F𝄳-1'] },
    // Equal costs keep the letter order: C before A.
    { q: 141, first: ['B𝄳4', 'C♭𝄳5', 'A♯𝄲4'] },
    { q: 129, first: ['E𝄲4', 'F𝄳4'] },
  ])('$q is spelled best as $first', ({ q, first }) => {
    expect(latins(spellingsOf(q)).slice(0, first.length)).toEqual(first);
  });

  it('every integer has a spelling; a fraction has none', () => {
    for (let q = -30; q < 200; q++) expect(spellingsOf(q).length).toBeGreaterThan(0);
    expect(spellingsOf(127.5)).toEqual([]);
    expect(() => defaultSpelling(127.5)).toThrow('لا توجد تسمية للنغمة q=127.5');
    expect(() => spellingNearLetter(0.25, 1)).toThrow('لا توجد تسمية للنغمة q=0.25');
  });

  it('keeps white keys natural in every octave', () => {
    for (const q of [72, 82, 96, 114, 138, 162, 168]) expect(defaultSpelling(q).accidental.id).toBe('natural');
  });
});

describe('spellingNearLetter', () => {
  it.each([
    { q: 122, letter: 1, latin: 'D♭4' },
    { q: 122, letter: 0, latin: 'C♯4' },
    { q: 126, letter: 2, latin: 'E♭4' },
    { q: 126, letter: 1, latin: 'D♯4' },
    { q: 118, letter: 0, latin: 'C♭4' },
    // Circular letter distance: B is next to C.
    { q: 120, letter: 6, latin: 'B♯3' },
  ])('$q near letter $letter → $latin', ({ q, letter, latin }) => {
    expect(spellingNearLetter(q, letter).latin).toBe(latin);
  });
});

describe('spellSequence', () => {
  it.each([
    { name: 'rast ascending', q: [120, 124, 127, 130, 134, 138, 141, 144], latin: ['C4', 'D4', 'E𝄳4', 'F4', 'G4', 'A4', 'B𝄳4', 'C5'] },
    { name: 'bayati takes D half-flat and E flat', q: [120, 123, 126, 130], latin: ['C4', 'D𝄳4', 'E♭4', 'F4'] },
    // Seven letters per twelve half tones: a tone and a half rounds to two letters.
    { name: 'augmented second', q: [124, 126, 132, 134], latin: ['D4', 'E♭4', 'G♭4', 'A𝄫4'] },
    { name: 'half tone down takes the letter below', q: [124, 122, 120], latin: ['D4', 'C♯4', 'B♯3'] },
    { name: 'half tone up takes the letter above', q: [120, 134, 136], latin: ['C4', 'G4', 'A♭4'] },
    { name: 'octave leap keeps the letter', q: [127, 151], latin: ['E𝄳4', 'E𝄳5'] },
    { name: 'empty', q: [], latin: [] },
  ])('$name', ({ q, latin }) => {
    expect(latins(spellSequence(q))).toEqual(latin);
  });
});

describe('Eastern names and labels', () => {
  it.each([
    { q: 144, tonic: 120, name: 'كردان' },
    { q: 144, tonic: undefined, name: 'راست' },
    { q: 151, tonic: 127, name: 'كردان' },
    { q: 127, tonic: 120, name: 'سيكاه' },
    { q: 122, tonic: undefined, name: null },
    { q: -3, tonic: undefined, name: 'أوج' },
    { q: 72 + 18, tonic: undefined, name: 'حسيني' },
  ])('easternName($q, $tonic) = $name', ({ q, tonic, name }) => {
    expect(easternName(q, tonic)).toBe(name);
  });

  it.each([
    { note: makeNote(2, 'halfFlat', 4), tonic: undefined, long: 'مي نصف بيمول — سيكاه — E𝄳4', short: 'مي نصف بيمول — سيكاه' },
    { note: makeNote(3, 'sharp', 3), tonic: undefined, long: 'فا دييز — F♯3', short: 'فا دييز' },
    { note: makeNote(0, 'natural', 5), tonic: 120, long: 'دو — كردان — C5', short: 'دو — كردان' },
    { note: makeNote(0, 'natural', 5), tonic: undefined, long: 'دو — راست — C5', short: 'دو — راست' },
  ])('$long', ({ note, tonic, long, short }) => {
    expect(noteLabel(note, tonic)).toBe(long);
    expect(shortNoteLabel(note, tonic)).toBe(short);
  });

  it.each([
    { q: 120, label: 'دو' },
    { q: 122, label: 'دو# / ري♭' },
    { q: 132, label: 'فا# / صول♭' },
    { q: 127, label: 'مي' },
    { q: 129, label: 'مي' },
    { q: 141, label: 'سي' },
  ])('semitoneLabel($q) = $label', ({ q, label }) => {
    expect(semitoneLabel(q)).toBe(label);
  });
});

describe('intervals', () => {
  it.each([
    { mode: 'arabic' as const, steps: 1, name: '١/٤ تون' },
    { mode: 'arabic' as const, steps: 2, name: '١/٢ تون' },
    { mode: 'arabic' as const, steps: 3, name: '٣/٤ تون' },
    { mode: 'arabic' as const, steps: 4, name: '١ تون' },
    { mode: 'arabic' as const, steps: 5, name: '٥/٤ تون' },
    { mode: 'arabic' as const, steps: 6, name: '١ ونصف تون' },
    { mode: 'arabic' as const, steps: 8, name: '٢ تون' },
    { mode: 'arabic' as const, steps: 10, name: '١٠/٤ تون' },
    { mode: 'western' as const, steps: 1, name: '1/4 تون' },
    { mode: 'western' as const, steps: 3, name: '3/4 تون' },
    { mode: 'western' as const, steps: 4, name: '1 تون' },
    { mode: 'western' as const, steps: 5, name: '5/4 تون' },
    { mode: 'western' as const, steps: 6, name: '1 ونصف تون' },
    { mode: 'western' as const, steps: 10, name: '10/4 تون' },
  ])('intervalName($steps) in $mode numerals = $name', ({ mode, steps, name }) => {
    setNumeralMode(mode);
    try {
      expect(intervalName(steps)).toBe(name);
    } finally {
      setNumeralMode('arabic');
    }
  });

  it('lists neighbour differences', () => {
    expect(intervalsOf([{ qIndex: 120 }, { qIndex: 124 }, { qIndex: 127 }, { qIndex: 120 }])).toEqual([4, 3, -7]);
    expect(intervalsOf([])).toEqual([]);
  });

  it('noteAtOffset has no note beyond a whole tone of alteration', () => {
    expect(noteAtOffset(0, 4, 5)).toBeNull();
    expect(noteAtOffset(0, 4, -4)?.latin).toBe('C𝄫4');
  });
});
