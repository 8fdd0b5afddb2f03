// Spelled notes: naming a qIndex with a letter, an accidental and an octave, in Arabic
// solfège, Latin letters and Eastern degree names.
// Exports: Letter, letters, SpelledNote, registerName, makeNote, noteAtOffset, parseNote,
// noteNameText, spellingsOf, defaultSpelling, spellingNearLetter, spellSequence,
// easternName, solfegeWithAccidental, noteLabel, shortNoteLabel, semitoneLabel, intervalName, intervalsOf.

import { type Accidental, type AccidentalId, accidentalByCode, accidentalById, accidentalByQ } from './accidentals';
import { localDigits } from './arabicText';
import { octaveOf, pitchClassOf, stepsPerOctave } from './pitch';

export interface Letter {
  index: number;
  latin: string;
  solfege: string;
  /** Quarter tones above C. */
  offset: number;
}

export const letters: readonly Letter[] = [
  { index: 0, latin: 'C', solfege: 'دو', offset: 0 },
  { index: 1, latin: 'D', solfege: 'ري', offset: 4 },
  { index: 2, latin: 'E', solfege: 'مي', offset: 8 },
  { index: 3, latin: 'F', solfege: 'فا', offset: 10 },
  { index: 4, latin: 'G', solfege: 'صول', offset: 14 },
  { index: 5, latin: 'A', solfege: 'لا', offset: 18 },
  { index: 6, latin: 'B', solfege: 'سي', offset: 22 },
];

export interface SpelledNote {
  letter: number;
  solfege: string;
  accidental: Accidental;
  /** Octave of the letter, not of the sounding pitch: C flat 4 has octave 4. */
  octave: number;
  qIndex: number;
  latin: string;
  arabicName: string | null;
  register: string;
}

export function registerName(octave: number): string {
  if (octave <= 2) return 'غليظ';
  if (octave === 3) return 'قرار';
  if (octave === 4) return 'وسطى';
  if (octave === 5) return 'جواب';
  return 'حاد';
}

function naturalIndex(letter: number, octave: number): number {
  return stepsPerOctave * (octave + 1) + letters[letter].offset;
}

function spell(letter: number, accidental: Accidental, octave: number): SpelledNote {
  const qIndex = naturalIndex(letter, octave) + accidental.q;
  const glyph = accidental.id === 'natural' ? '' : accidental.glyph;
  return {
    letter,
    solfege: letters[letter].solfege,
    accidental,
    octave,
    qIndex,
    latin: `${letters[letter].latin}${glyph}${octave}`,
    arabicName: easternName(qIndex),
    register: registerName(octave),
  };
}

export function makeNote(letter: number, accidental: AccidentalId, octave: number): SpelledNote {
  return spell(letter, accidentalById(accidental), octave);
}

export function noteAtOffset(letter: number, octave: number, offset: number): SpelledNote | null {
  const accidental = accidentalByQ(offset);
  return accidental ? spell(letter, accidental, octave) : null;
}

// Letter, then any run of accidental characters, then a signed octave; the run is checked
// against the known codes afterwards so that a bad code gets its own message.
const noteNamePattern = /^([A-G])([#+bdn]*)(-?\d+)$/;

export function parseNote(text: string): SpelledNote {
  const match = noteNamePattern.exec(text.trim());
  if (!match) throw new Error(`تعذّر تحليل اسم النغمة: "${text}"`);
  const [, latin, code, octave] = match;
  const accidental = code === '' ? accidentalById('natural') : accidentalByCode(code);
  if (!accidental) throw new Error(`علامة تحويل غير معروفة في "${text}"`);
  return spell('CDEFGAB'.indexOf(latin), accidental, Number(octave));
}

/** The note-name text of a spelled note ("Ed4"), the form content uses; naturals carry no code. */
export function noteNameText(note: SpelledNote): string {
  const code = note.accidental.id === 'natural' ? '' : note.accidental.notationCode;
  return `${letters[note.letter].latin}${code}${note.octave}`;
}

// Quarter-tone alterations cost a little more than the half-tone ones of the same size,
// so a sharp or flat is preferred over an equally distant pair of quarter tones.
function spellingCost(note: SpelledNote): number {
  const r = note.accidental.q;
  return Math.abs(r) + (r % 2 !== 0 ? 0.5 : 0);
}

export function spellingsOf(qIndex: number): SpelledNote[] {
  if (!Number.isInteger(qIndex)) return [];
  const o = octaveOf(qIndex);
  const found: SpelledNote[] = [];
  for (let letter = 0; letter < letters.length; letter++) {
    for (const octave of [o - 1, o, o + 1]) {
      const note = noteAtOffset(letter, octave, qIndex - naturalIndex(letter, octave));
      if (note) found.push(note);
    }
  }
  // Array.prototype.sort is stable, so equal costs keep the letter order.
  return found.sort((a, b) => spellingCost(a) - spellingCost(b));
}

function noSpelling(qIndex: number): Error {
  return new Error(`لا توجد تسمية للنغمة q=${qIndex}`);
}

export function defaultSpelling(qIndex: number): SpelledNote {
  const first = spellingsOf(qIndex)[0];
  if (!first) throw noSpelling(qIndex);
  return first;
}

function letterDistance(a: number, b: number): number {
  const d = Math.abs(a - b);
  return Math.min(d, 7 - d);
}

export function spellingNearLetter(qIndex: number, letter: number): SpelledNote {
  let best: SpelledNote | null = null;
  for (const note of spellingsOf(qIndex)) {
    if (!best || letterDistance(note.letter, letter) < letterDistance(best.letter, letter)) best = note;
  }
  if (!best) throw noSpelling(qIndex);
  return best;
}

function letterPosition(note: SpelledNote): number {
  return note.letter + 7 * note.octave;
}

function spellAfter(previous: SpelledNote, qIndex: number): SpelledNote {
  const halfTones = (qIndex - previous.qIndex) / 2;
  const expectedLetters = Math.round((halfTones * 7) / 12);
  let best: SpelledNote | null = null;
  let bestScore = Infinity;
  for (const candidate of spellingsOf(qIndex)) {
    const letterError = Math.abs(letterPosition(candidate) - letterPosition(previous) - expectedLetters);
    const score = letterError * 10 + Math.abs(candidate.accidental.q);
    if (score < bestScore) {
      best = candidate;
      bestScore = score;
    }
  }
  return best ?? defaultSpelling(qIndex);
}

export function spellSequence(indices: readonly number[]): SpelledNote[] {
  const notes: SpelledNote[] = [];
  for (const qIndex of indices) {
    const previous = notes[notes.length - 1];
    notes.push(previous ? spellAfter(previous, qIndex) : defaultSpelling(qIndex));
  }
  return notes;
}

const easternNames: ReadonlyMap<number, string> = new Map([
  [0, 'راست'],
  [4, 'دوكاه'],
  [7, 'سيكاه'],
  [8, 'بوسليك'],
  [10, 'جهاركاه'],
  [14, 'نوا'],
  [18, 'حسيني'],
  [21, 'أوج'],
]);

export function easternName(qIndex: number, tonic?: number): string | null {
  if (tonic !== undefined && qIndex === tonic + stepsPerOctave) return 'كردان';
  return easternNames.get(pitchClassOf(qIndex)) ?? null;
}

/** The solfège with the accidental's name unless natural: فا دييز. */
export function solfegeWithAccidental(note: SpelledNote): string {
  return note.accidental.id === 'natural' ? note.solfege : `${note.solfege} ${note.accidental.nameAr}`;
}

export function noteLabel(note: SpelledNote, tonic?: number): string {
  const parts = [solfegeWithAccidental(note)];
  const eastern = easternName(note.qIndex, tonic);
  if (eastern) parts.push(eastern);
  parts.push(note.latin);
  return parts.join(' — ');
}

export function shortNoteLabel(note: SpelledNote, tonic?: number): string {
  const name = solfegeWithAccidental(note);
  const eastern = easternName(note.qIndex, tonic);
  return eastern && eastern !== name ? `${name} — ${eastern}` : name;
}

export function semitoneLabel(qIndex: number): string {
  const spellings = spellingsOf(qIndex).filter((n) => Math.abs(n.accidental.q) <= 2);
  const natural = spellings.find((n) => n.accidental.id === 'natural');
  if (natural) return natural.solfege;
  const sharp = spellings.find((n) => n.accidental.id === 'sharp');
  const flat = spellings.find((n) => n.accidental.id === 'flat');
  if (sharp && flat) return `${sharp.solfege}# / ${flat.solfege}\u266D`;
  return defaultSpelling(qIndex).solfege;
}

// Written once, in Latin digits, and shown in whichever numeral system the settings choose.
const intervalNames: ReadonlyMap<number, string> = new Map([
  [1, '1/4 تون'],
  [2, '1/2 تون'],
  [3, '3/4 تون'],
  [4, '1 تون'],
  [6, '1 ونصف تون'],
  [8, '2 تون'],
]);

export function intervalName(steps: number): string {
  return localDigits(intervalNames.get(steps) ?? `${steps}/4 تون`);
}

export function intervalsOf(notes: readonly { qIndex: number }[]): number[] {
  return notes.slice(1).map((note, i) => note.qIndex - notes[i].qIndex);
}
