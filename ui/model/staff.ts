// What a staff asks of the engraver and where its Arabic overlay goes, as plain numbers.
// Exports: Verdict, StaffClef, StaffRequest, EngravedNote, OverlayRows, verdictColours, activeNoteColour,
// paperColour, minStaffScale, staffWidth, staffInitialHeight, engravedNotes, noteColours, bracketRowStep,
// bracketLevels, overlayRows,
// selfSizedHeight, fitScale, degreeText, overlayNoteName, staffCaption, staffRedrawKey, staffColourKey.

import type { Bracket } from './catalogues';
import { isDottedCode, isRestCode } from './durations';
import { type SpelledNote, easternName, letters } from './notes';
import { localDigits } from './arabicText';

export type Verdict = 'ممتاز' | 'جيد' | 'راجع';

/**
 * `treble8vb` is the treble clef with a small 8 below: notes are written an octave above their
 * sound, as oud and guitar music is printed, so an oud's low register sits on the staff instead
 * of under four ledger lines.
 */
export type StaffClef = 'treble' | 'treble8vb';

export interface StaffRequest {
  notes: readonly SpelledNote[];
  /** The plain treble clef when absent. */
  clef?: StaffClef;
  showNoteNames?: boolean;
  /** Eastern degree names with the first note as tonic; solfège where a note has none. */
  showEasternNames?: boolean;
  showDegrees?: boolean;
  showIntervalArcs?: boolean;
  doubleBar?: boolean;
  verdicts?: readonly (Verdict | null | undefined)[];
  activeIndex?: number | null;
  brackets?: readonly Bracket[];
  /** Engraver duration codes per note ("q", "8d", "qr"…); quarter notes when absent. */
  durations?: readonly string[];
  /** Groups of note indices, each under one triplet bracket. */
  tuplets?: readonly (readonly number[])[];
  /** A fixed height; without one the view sizes itself to its overlay. */
  height?: number;
}

/** One note as handed to the engraver. */
export interface EngravedNote {
  key: string;
  duration: string;
  dotted: boolean;
  rest: boolean;
  /** The accidental's notation code, or null for naturals and rests. */
  accidentalCode: string | null;
}

export interface OverlayRows {
  bracketLine: number;
  bracketLabel: number;
  noteNames: number;
  degrees: number;
}

export const verdictColours: Readonly<Record<Verdict, string>> = {
  'ممتاز': '#2f7d52',
  'جيد': '#a37418',
  'راجع': '#b03a1f',
};

export const activeNoteColour = '#b8860b';
export const paperColour = '#f7f1e6';
export const staffInitialHeight = 320;
/** Note names are 12.5 px at full size; a staff never shrinks them below 11 px, it scrolls instead. */
export const minStaffScale = 11 / 12.5;

export function staffWidth(noteCount: number): number {
  return 96 + Math.max(1, noteCount) * 62 + 40;
}

export function engravedNotes(request: StaffRequest): EngravedNote[] {
  const octaveUp = request.clef === 'treble8vb' ? 1 : 0;
  return request.notes.map((note, i) => {
    const duration = request.durations?.[i] ?? 'q';
    const rest = isRestCode(duration);
    const natural = note.accidental.id === 'natural';
    return {
      // A rest sits on the middle line whatever pitch it carries.
      key: rest ? 'b/4' : `${letters[note.letter].latin.toLowerCase()}/${note.octave + octaveUp}`,
      duration,
      dotted: isDottedCode(duration),
      rest,
      accidentalCode: natural || rest ? null : note.accidental.notationCode,
    };
  });
}

/** Each note's colour, a verdict before the active mark; null for the engraver's default ink. */
export function noteColours(request: StaffRequest): (string | null)[] {
  return request.notes.map((_, i) => {
    const verdict = request.verdicts?.[i];
    return verdict ? verdictColours[verdict] : request.activeIndex === i ? activeNoteColour : null;
  });
}

/** Distance between two rows of jins brackets. */
export const bracketRowStep = 30;

/**
 * The row of each bracket: the first row unless it shares a note with a bracket there (a
 * maqam's ajnas may overlap, as saba's hijaz starts on its third degree), then the next free one.
 */
export function bracketLevels(brackets: readonly Bracket[]): number[] {
  const levels: number[] = [];
  brackets.forEach((bracket, i) => {
    let level = 0;
    while (brackets.some((other, j) => j < i && levels[j] === level && other.from <= bracket.to && bracket.from <= other.to)) level++;
    levels.push(level);
  });
  return levels;
}

export function overlayRows(noteBottom: number, bracketRows: number): OverlayRows {
  const below = bracketRows > 0 ? 50 + (bracketRows - 1) * bracketRowStep : 22;
  return {
    bracketLine: noteBottom + 12,
    bracketLabel: noteBottom + 28,
    noteNames: noteBottom + below,
    degrees: noteBottom + below + 22,
  };
}

export function selfSizedHeight(rows: OverlayRows, showDegrees: boolean): number {
  return Math.round((showDegrees ? rows.degrees : rows.noteNames) + 26);
}

/**
 * Uniform down-scaling to the container, never enlarged and never below a readable size; a staff
 * wider than that scrolls sideways.
 */
export function fitScale(containerWidth: number, naturalWidth: number): number {
  if (!(containerWidth > 0)) return 1;
  return Math.min(1, Math.max(minStaffScale, containerWidth / naturalWidth));
}

export function degreeText(index: number): string {
  return localDigits(String(index + 1));
}

export function overlayNoteName(notes: readonly SpelledNote[], index: number, eastern: boolean): string {
  const note = notes[index];
  if (!eastern) return note.solfege;
  return easternName(note.qIndex, notes[0].qIndex) ?? note.solfege;
}

export function staffCaption(notes: readonly SpelledNote[], caption?: string): string {
  return caption ?? notes.map((n) => n.solfege).join('، ');
}

/**
 * Everything that changes the engraving; anything else (a caption, a new array of equal notes, a
 * note's colour) must not redraw. Colours are laid on in place: engraving a staff measures its
 * glyphs, and doing that at every note of a take kept the page from taking the next live events.
 */
export function staffRedrawKey(request: StaffRequest): string {
  return JSON.stringify([
    request.notes.map((n) => [n.qIndex, n.accidental.id]),
    request.clef ?? 'treble',
    request.brackets ?? null,
    request.durations ?? null,
    request.tuplets ?? null,
    [!!request.showNoteNames, !!request.showEasternNames, !!request.showDegrees, !!request.showIntervalArcs],
    staffWidth(request.notes.length),
    request.height ?? null,
    !!request.doubleBar,
  ]);
}

export function staffColourKey(request: StaffRequest): string {
  return noteColours(request).join();
}
