// Scales, ajnas and maqamat, and the note sources that lessons and exercises name.
// Exports: Scale, Jins, Maqam, MaqamForm, JinsPairForm, ListedForm, Segment, Way, Bracket,
// NoteSource, Direction, JinsMatch, scales, ajnas, maqamat, scaleById, jinsById, maqamById,
// buildFrom, transposeOctaves, scaleNotes, jinsNotes, maqamIntervals, maqamNotes, jinsSegments,
// notesOf, sourceBrackets, identifyJins, inDirection.

import { type SpelledNote, letters, makeNote, noteAtOffset, parseNote } from './notes';
import { halfTone, pitchClassOf, stepsPerOctave, threeQuarterTone, wholeTone } from './pitch';

export interface Scale {
  id: string;
  nameAr: string;
  tonicSpec: string;
  intervals: readonly number[];
  kind: 'كبير' | 'صغير';
  glossEn: string;
}

export interface Jins {
  id: string;
  nameAr: string;
  intervals: readonly number[];
}

/** Two disjunct ajnas: the root on the tonic, the branch `branchStartQ` quarter tones above it. */
export interface JinsPairForm {
  rootJins: string;
  branchJins: string;
  /** Quarter tones from the tonic to the first note of the branch jins. */
  branchStartQ: number;
}

/** An ajnas bracket of a listed maqam: the jins's id and the note it starts on. */
export interface Segment {
  jins: string;
  from: number;
}

/**
 * A maqam that is not a root and a branch a fifth apart (saba closes short of the octave, sikah
 * begins on a trichord): its own steps, and its ajnas where they lie, overlapping if they do.
 */
export interface ListedForm {
  intervals: readonly number[];
  segments: readonly Segment[];
}

export type MaqamForm = JinsPairForm | ListedForm;

/** A maqam; `descending` is the form the tradition plays on the way down, where it differs. */
export type Maqam = MaqamForm & {
  id: string;
  nameAr: string;
  tonicSpec: string;
  descending?: MaqamForm;
};

/** A labelled span of note indices, drawn as a bracket under the staff. */
export interface Bracket {
  from: number;
  to: number;
  labelAr: string;
}

/** `ascendingDescending` goes up, then comes down again from the top without repeating it. */
export type Direction = 'ascending' | 'descending' | 'ascendingDescending';

export interface NoteSource {
  scaleId?: string;
  maqamId?: string;
  jinsId?: string;
  jinsTonic?: string;
  notes?: readonly string[];
  octaveShift?: number;
  direction?: Direction;
}

export interface JinsMatch {
  jins: Jins;
  tonicPitchClass: number;
  covered: number;
}

const H = halfTone;
const T = wholeTone;
const Q3 = threeQuarterTone;
const major = [T, T, H, T, T, T, H];

export const scales: readonly Scale[] = [
  { id: 'major_do', nameAr: 'سلم دو الكبير', tonicSpec: 'C4', intervals: major, kind: 'كبير', glossEn: 'C Major' },
  { id: 'major_sol', nameAr: 'سلم صول الكبير', tonicSpec: 'G4', intervals: major, kind: 'كبير', glossEn: 'G Major' },
  { id: 'major_re', nameAr: 'سلم ري الكبير', tonicSpec: 'D4', intervals: major, kind: 'كبير', glossEn: 'D Major' },
  { id: 'major_la', nameAr: 'سلم لا الكبير', tonicSpec: 'A3', intervals: major, kind: 'كبير', glossEn: 'A Major' },
  { id: 'minor_la', nameAr: 'سلم لا الصغير', tonicSpec: 'A3', intervals: [T, H, T, T, H, T, T], kind: 'صغير', glossEn: 'A Minor' },
];

// Catalogue order matters: identifyJins reports candidates in this order. Most ajnas are
// tetrachords spanning a fourth; saba closes on a diminished fourth, and sikah is a trichord.
export const ajnas: readonly Jins[] = [
  { id: 'rast', nameAr: 'جنس راست', intervals: [T, Q3, Q3] },
  { id: 'bayati', nameAr: 'جنس بياتي', intervals: [Q3, Q3, T] },
  { id: 'nahawand', nameAr: 'جنس نهاوند', intervals: [T, H, T] },
  { id: 'hijaz', nameAr: 'جنس حجاز', intervals: [H, 6, H] },
  { id: 'ajam', nameAr: 'جنس عجم', intervals: [T, T, H] },
  { id: 'kurd', nameAr: 'جنس كرد', intervals: [H, T, T] },
  { id: 'saba', nameAr: 'جنس صبا', intervals: [Q3, Q3, H] },
  { id: 'sikah', nameAr: 'جنس سيكاه', intervals: [Q3, T] },
];

// Two disjunct ajnas a fifth apart: where the usual reading has the branch on the fourth degree
// (nahawand on G in bayati and hijaz), the upper tetrachord named here holds the same notes.
// Saba and sikah are listed with their own steps and ajnas.
export const maqamat: readonly Maqam[] = [
  {
    id: 'rast', nameAr: 'مقام الراست', tonicSpec: 'C4', rootJins: 'rast', branchJins: 'rast', branchStartQ: 14,
    descending: { rootJins: 'rast', branchJins: 'nahawand', branchStartQ: 14 },
  },
  { id: 'bayati', nameAr: 'مقام البياتي', tonicSpec: 'D4', rootJins: 'bayati', branchJins: 'kurd', branchStartQ: 14 },
  { id: 'hijaz', nameAr: 'مقام الحجاز', tonicSpec: 'D4', rootJins: 'hijaz', branchJins: 'kurd', branchStartQ: 14 },
  {
    id: 'nahawand', nameAr: 'مقام النهاوند', tonicSpec: 'C4', rootJins: 'nahawand', branchJins: 'hijaz', branchStartQ: 14,
    descending: { rootJins: 'nahawand', branchJins: 'kurd', branchStartQ: 14 },
  },
  { id: 'kurd', nameAr: 'مقام الكرد', tonicSpec: 'D4', rootJins: 'kurd', branchJins: 'kurd', branchStartQ: 14 },
  { id: 'ajam', nameAr: 'مقام العجم', tonicSpec: 'Bb3', rootJins: 'ajam', branchJins: 'ajam', branchStartQ: 14 },
  {
    id: 'saba', nameAr: 'مقام الصبا', tonicSpec: 'D4', intervals: [Q3, Q3, H, 6, H, T, H],
    segments: [{ jins: 'saba', from: 0 }, { jins: 'hijaz', from: 2 }],
  },
  {
    id: 'sikah', nameAr: 'مقام السيكاه', tonicSpec: 'Ed4', intervals: [Q3, T, T, Q3, Q3, T, Q3],
    segments: [{ jins: 'sikah', from: 0 }, { jins: 'rast', from: 2 }],
  },
];

export function scaleById(id: string): Scale {
  const scale = scales.find((s) => s.id === id);
  if (!scale) throw new Error(`سلم غير معروف: ${id}`);
  return scale;
}

export function jinsById(id: string): Jins {
  const jins = ajnas.find((j) => j.id === id);
  if (!jins) throw new Error(`جنس غير معروف: ${id}`);
  return jins;
}

export function maqamById(id: string): Maqam {
  const maqam = maqamat.find((m) => m.id === id);
  if (!maqam) throw new Error(`مقام غير معروف: ${id}`);
  return maqam;
}

/** Each step takes the next letter, so a seven-note structure spells every degree once. */
export function buildFrom(start: SpelledNote, intervals: readonly number[]): SpelledNote[] {
  const notes = [start];
  let { letter, octave, qIndex } = start;
  for (const interval of intervals) {
    const previous = notes[notes.length - 1];
    letter = (letter + 1) % letters.length;
    if (letter === 0) octave += 1;
    qIndex += interval;
    const natural = stepsPerOctave * (octave + 1) + letters[letter].offset;
    const next = noteAtOffset(letter, octave, qIndex - natural);
    if (!next) throw new Error(`تعذّر تهجئة الدرجة التالية بعد ${previous.latin} ببعد ${interval} ربع تون`);
    notes.push(next);
  }
  return notes;
}

export function transposeOctaves(note: SpelledNote, n: number): SpelledNote {
  return n === 0 ? note : makeNote(note.letter, note.accidental.id, note.octave + n);
}

export function scaleNotes(scale: Scale, octaveShift = 0): SpelledNote[] {
  return buildFrom(transposeOctaves(parseNote(scale.tonicSpec), octaveShift), scale.intervals);
}

export function jinsNotes(jins: Jins, start: SpelledNote): SpelledNote[] {
  return buildFrom(start, jins.intervals);
}

function jinsOf(maqam: Maqam, id: string): Jins {
  const jins = ajnas.find((j) => j.id === id);
  if (!jins) throw new Error(`جنس غير معروف في ${maqam.id}`);
  return jins;
}

/** Which of a maqam's forms: the one played going up, or the one played coming down. */
export type Way = 'ascending' | 'descending';

function formOf(maqam: Maqam, way: Way): MaqamForm {
  return way === 'descending' && maqam.descending ? maqam.descending : maqam;
}

const isListed = (form: MaqamForm): form is ListedForm => 'intervals' in form;

export function maqamIntervals(maqam: Maqam, way: Way = 'ascending'): number[] {
  const form = formOf(maqam, way);
  if (isListed(form)) return [...form.intervals];
  const root = jinsOf(maqam, form.rootJins);
  const branch = jinsOf(maqam, form.branchJins);
  const gap = form.branchStartQ - root.intervals.reduce((sum, step) => sum + step, 0);
  if (gap < 0) throw new Error(`جنس الفرع في ${maqam.id} يبدأ قبل نهاية جنس الأصل`);
  return [...root.intervals, gap, ...branch.intervals];
}

/** The form's notes from the tonic upwards, whichever way it is played. */
export function maqamNotes(maqam: Maqam, octaveShift = 0, way: Way = 'ascending'): SpelledNote[] {
  return buildFrom(transposeOctaves(parseNote(maqam.tonicSpec), octaveShift), maqamIntervals(maqam, way));
}

/**
 * Brackets over the notes of `maqamNotes`, each as long as its jins: the root from the tonic and
 * the branch from the note after the gap, or a listed maqam's own segments.
 */
export function jinsSegments(maqam: Maqam, way: Way = 'ascending'): Bracket[] {
  const form = formOf(maqam, way);
  const segments = isListed(form)
    ? form.segments
    : [{ jins: form.rootJins, from: 0 }, { jins: form.branchJins, from: jinsOf(maqam, form.rootJins).intervals.length + 1 }];
  return segments.map(({ jins, from }) => {
    const { intervals, nameAr } = jinsOf(maqam, jins);
    return { from, to: from + intervals.length, labelAr: nameAr };
  });
}

/** The list as written for the direction; going both ways the top note is played once. */
export function inDirection<T>(notes: readonly T[], direction?: Direction): T[] {
  const down = [...notes].reverse();
  if (direction === 'descending') return down;
  if (direction === 'ascendingDescending') return [...notes, ...down.slice(1)];
  return [...notes];
}

function sourceNotes(source: NoteSource): SpelledNote[] {
  const shift = source.octaveShift ?? 0;
  if (source.scaleId != null) return scaleNotes(scaleById(source.scaleId), shift);
  if (source.jinsId != null) {
    const jins = jinsById(source.jinsId);
    return jinsNotes(jins, transposeOctaves(parseNote(source.jinsTonic ?? 'C4'), shift));
  }
  if (source.notes != null) return source.notes.map(parseNote);
  throw new Error('لا يوجد تعريف للنغمات في هذا التمرين');
}

// A maqam comes down in its descending form where it has one.
function maqamSourceNotes(maqam: Maqam, shift: number, direction?: Direction): SpelledNote[] {
  const down = maqamNotes(maqam, shift, 'descending').reverse();
  if (direction === 'descending') return down;
  const up = maqamNotes(maqam, shift);
  return direction === 'ascendingDescending' ? [...up, ...down.slice(1)] : up;
}

export function notesOf(source: NoteSource): SpelledNote[] {
  if (source.scaleId == null && source.maqamId != null) {
    return maqamSourceNotes(maqamById(source.maqamId), source.octaveShift ?? 0, source.direction);
  }
  return inDirection(sourceNotes(source), source.direction);
}

/** The jins brackets over the notes `notesOf` gives a maqam source, in the direction written. */
export function sourceBrackets(source: NoteSource): Bracket[] | undefined {
  if (source.scaleId != null || source.maqamId == null) return undefined;
  const maqam = maqamById(source.maqamId);
  const up = jinsSegments(maqam);
  const last = maqamIntervals(maqam, 'descending').length;
  const down = (offset: number) => jinsSegments(maqam, 'descending')
    .map((b) => ({ from: offset + last - b.to, to: offset + last - b.from, labelAr: b.labelAr }))
    .sort((a, b) => a.from - b.from);
  if (source.direction === 'descending') return down(0);
  return source.direction === 'ascendingDescending' ? [...up, ...down(last)] : up;
}

function jinsPitchClasses(jins: Jins, tonic: number): Set<number> {
  const set = new Set([tonic]);
  let running = tonic;
  for (const step of jins.intervals) {
    running += step;
    set.add(pitchClassOf(running));
  }
  return set;
}

// Identification compares four pitch classes with four-note ajnas: a trichord can never hold
// four, and a longer jins would hold the notes of several tetrachords and make them ambiguous.
const tetrachords = ajnas.filter((j) => j.intervals.length === 3);

/** The single jins and tonic holding every pitch class of the melody; null when none or several. */
export function identifyJins(melody: readonly { qIndex: number; rest?: boolean }[]): JinsMatch | null {
  const classes = new Set(melody.filter((n) => !n.rest).map((n) => pitchClassOf(n.qIndex)));
  if (classes.size < 4) return null;
  const candidates: JinsMatch[] = [];
  for (const jins of tetrachords) {
    for (let tonic = 0; tonic < stepsPerOctave; tonic++) {
      const set = jinsPitchClasses(jins, tonic);
      if ([...classes].every((pc) => set.has(pc))) candidates.push({ jins, tonicPitchClass: tonic, covered: classes.size });
    }
  }
  return candidates.length === 1 ? candidates[0] : null;
}
