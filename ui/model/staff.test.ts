import { describe, expect, it } from 'vitest';
import { jinsSegments, maqamById, maqamNotes, sourceBrackets } from './catalogues';
import { parseNote } from './notes';
import {
  bracketLevels, degreeText, engravedNotes, fitScale, noteColours, overlayNoteName, overlayRows, selfSizedHeight,
  staffCaption, staffColourKey, staffRedrawKey, staffWidth,
} from './staff';

const rast = maqamNotes(maqamById('rast'));

describe('staff geometry', () => {
  it.each([
    { n: 0, width: 198 },
    { n: 1, width: 198 },
    { n: 8, width: 632 },
  ])('$n notes are $width wide', ({ n, width }) => {
    expect(staffWidth(n)).toBe(width);
  });

  it.each([
    { container: 600, scale: 600 / 632 },
    // Never below 11 / 12.5, where note names are still 11 px: the staff scrolls instead.
    { container: 316, scale: 0.88 },
    { container: 1000, scale: 1 },
    { container: 632, scale: 1 },
    { container: 0, scale: 1 },
  ])('a $container-wide container scales 632 by $scale', ({ container, scale }) => {
    expect(fitScale(container, 632)).toBeCloseTo(scale, 12);
  });

  it('moves the names down under brackets', () => {
    expect(overlayRows(130, 1)).toEqual({ bracketLine: 142, bracketLabel: 158, noteNames: 180, degrees: 202 });
    expect(overlayRows(130, 0)).toMatchObject({ noteNames: 152, degrees: 174 });
    expect(overlayRows(130, 2)).toEqual({ bracketLine: 142, bracketLabel: 158, noteNames: 210, degrees: 232 });
    expect(selfSizedHeight(overlayRows(130.4, 1), false)).toBe(206);
    expect(selfSizedHeight(overlayRows(130.4, 1), true)).toBe(228);
  });

  it.each([
    { name: 'rast: two disjunct ajnas on one row', brackets: jinsSegments(maqamById('rast')), levels: [0, 0] },
    { name: 'sikah: rast on G starts on the last note of sikah', brackets: jinsSegments(maqamById('sikah')), levels: [0, 1] },
    { name: 'saba: hijaz on F inside saba', brackets: jinsSegments(maqamById('saba')), levels: [0, 1] },
    {
      name: 'rast up and down: only the bracket sharing the top note moves',
      brackets: sourceBrackets({ maqamId: 'rast', direction: 'ascendingDescending' }) ?? [], levels: [0, 0, 1, 0],
    },
  ])('bracket rows, $name', ({ brackets, levels }) => {
    expect(bracketLevels(brackets)).toEqual(levels);
  });

  it.each([
    { index: 0, text: '١' },
    { index: 7, text: '٨' },
    // The ninth and later in the same numerals as the first eight, not switched to Latin.
    { index: 8, text: '٩' },
    { index: 11, text: '١٢' },
  ])('degree $index is $text', ({ index, text }) => {
    expect(degreeText(index)).toBe(text);
  });
});

describe('engraving request', () => {
  it('keys notes by letter and octave and marks only altered ones', () => {
    const notes = engravedNotes({ notes: [parseNote('Ed4'), parseNote('C4'), parseNote('F#5'), parseNote('Bn3')] });
    expect(notes.map((n) => [n.key, n.duration, n.accidentalCode])).toEqual([
      ['e/4', 'q', 'd'], ['c/4', 'q', null], ['f/5', 'q', '#'], ['b/3', 'q', null],
    ]);
  });

  it.each([
    { clef: undefined, keys: ['c/3', 'e/3', 'g/3', 'b/4'] },
    { clef: 'treble' as const, keys: ['c/3', 'e/3', 'g/3', 'b/4'] },
    // Written an octave above its sound; a rest stays on the middle line.
    { clef: 'treble8vb' as const, keys: ['c/4', 'e/4', 'g/4', 'b/4'] },
  ])('under the $clef clef, C3 E3 G3 and a rest are keyed $keys', ({ clef, keys }) => {
    const notes = ['C3', 'E3', 'G3', 'C3'].map(parseNote);
    expect(engravedNotes({ notes, clef, durations: ['q', 'q', 'q', 'qr'] }).map((n) => n.key)).toEqual(keys);
  });

  it('colours verdicts before the active note', () => {
    expect(noteColours({ notes: rast.slice(0, 4), verdicts: ['ممتاز', null, 'راجع'], activeIndex: 1 }))
      .toEqual(['#2f7d52', '#b8860b', '#b03a1f', null]);
    expect(noteColours({ notes: rast.slice(0, 2), verdicts: ['جيد'], activeIndex: 0 })[0]).toBe('#a37418');
  });

  it('puts rests on B4 without accidentals and dots dotted values', () => {
    const notes = engravedNotes({ notes: [parseNote('Ed4'), parseNote('C5')], durations: ['qr', '8d'] });
    expect(notes).toEqual([
      { key: 'b/4', duration: 'qr', dotted: false, rest: true, accidentalCode: null },
      { key: 'c/5', duration: '8d', dotted: true, rest: false, accidentalCode: null },
    ]);
  });
});

describe('overlay texts', () => {
  it('names rast degrees with the tonic, ending on kardan', () => {
    expect(rast.map((_, i) => overlayNoteName(rast, i, true)))
      .toEqual(['راست', 'دوكاه', 'سيكاه', 'جهاركاه', 'نوا', 'حسيني', 'أوج', 'كردان']);
    expect(overlayNoteName([parseNote('C#4')], 0, true)).toBe('دو');
    expect(overlayNoteName(rast, 2, false)).toBe('مي');
  });

  it('reads the solfège names when there is no caption', () => {
    expect(staffCaption(rast.slice(0, 3))).toBe('دو، ري، مي');
    expect(staffCaption(rast, 'مقام الراست')).toBe('مقام الراست');
  });

  it('redraws for the listed changes only, and recolours for a new verdict or active note', () => {
    const base = { notes: rast, brackets: jinsSegments(maqamById('rast')), showEasternNames: true };
    const key = staffRedrawKey(base);
    const colours = staffColourKey(base);
    expect(staffRedrawKey({ ...base, notes: maqamNotes(maqamById('rast')) })).toBe(key);
    expect(staffRedrawKey({ ...base, activeIndex: 2 })).toBe(key);
    expect(staffColourKey({ ...base, activeIndex: 2 })).not.toBe(colours);
    expect(staffRedrawKey({ ...base, verdicts: ['جيد'] })).toBe(key);
    expect(staffColourKey({ ...base, verdicts: ['جيد'] })).not.toBe(colours);
    expect(staffRedrawKey({ ...base, notes: [...rast.slice(0, 7), parseNote('B#4')] })).not.toBe(key);
    expect(staffRedrawKey({ ...base, showDegrees: true })).not.toBe(key);
  });
});
