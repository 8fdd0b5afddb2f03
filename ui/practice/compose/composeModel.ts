// The composing screen's logic that needs no page: the undo stack, saving over or beside a stored
// melody, what playback sends, the marks and texts of the note chips, and the smoothing line.
// Exports: undoLimit, shakyConfidence, pushUndo, SaveTarget, SaveStore, saveMelody, playbackNotes,
// chipText, isShaky, smoothingLine, noteCountPhrase, beatCountPhrase, melodyCountPhrase.

import { countPhrase, formatNumber } from '../../model/arabicText';
import { noteLabel, spellSequence } from '../../model/notes';
import type { MelodyNoteArg } from '../audio/bridge';
import type { Melody as SavedMelody } from '../store/progressStore';
import { translate } from '../strings';
import { type Melody, type MelodyNote, totalBeats } from './melody';
import { toStored } from './melodyForms';

export const undoLimit = 25;
/** Below this a pitched note is marked as heard unclearly. */
export const shakyConfidence = 0.88;
// Played notes are cut a little short so that repeated pitches are heard as separate notes.
const playbackGapMs = 30;
const shortestPlaybackMs = 120;

/** The stack with the melody on top; the oldest state falls off past the limit. */
export function pushUndo(stack: readonly Melody[], melody: Melody): Melody[] {
  return [...stack, melody].slice(-undoLimit);
}

export interface SaveTarget {
  /** The id of the stored melody being edited, if any. */
  editedId: string | null;
  savedGone: boolean;
}

export interface SaveStore {
  addMelody: (melody: Omit<SavedMelody, 'id' | 'createdAt'>) => string;
  updateMelody: (id: string, changes: Partial<Omit<SavedMelody, 'id'>>) => boolean;
}

/**
 * Writes the melody under its trimmed name. An edited melody is written over unless a copy is
 * asked for; if it was deleted meanwhile it is added anew and the student is told.
 */
export function saveMelody(store: SaveStore, melody: Melody, name: string, target: SaveTarget, copy: boolean): SaveTarget {
  const record = { nameAr: name.trim() || translate('compose.untitled'), ...toStored(melody) };
  if (target.editedId && !copy) {
    if (store.updateMelody(target.editedId, record)) return target;
    return { editedId: store.addMelody(record), savedGone: true };
  }
  return { editedId: store.addMelody(record), savedGone: copy ? false : target.savedGone };
}

/** The pitched notes as the Core's melody player takes them, each placed after everything before it. */
export function playbackNotes(melody: Melody): MelodyNoteArg[] {
  const beatMs = 60_000 / melody.bpm;
  const out: MelodyNoteArg[] = [];
  let at = 0;
  for (const note of melody.notes) {
    const length = Math.round(note.beats * beatMs);
    if (!note.rest) out.push({ qIndex: note.qIndex, atMillis: at, millis: Math.max(shortestPlaybackMs, length - playbackGapMs) });
    at += length;
  }
  return out;
}

export const isShaky = (note: MelodyNote): boolean => !note.rest && note.confidence < shakyConfidence;

/** Each chip's text: "rest" or the note's name in its context, with ≈ for a loose length and ؟ for a shaky pitch. */
export function chipText(notes: readonly MelodyNote[]): string[] {
  const spelled = spellSequence(notes.map((n) => n.qIndex));
  return notes.map((note, i) => {
    const name = note.rest ? translate('compose.rest') : noteLabel(spelled[i]);
    return `${name}${note.loose ? ' ≈' : ''}${isShaky(note) ? ' ؟' : ''}`;
  });
}

const forms = (stem: string) => ({
  one: translate(`compose.${stem}One`), two: translate(`compose.${stem}Two`),
  few: translate(`compose.${stem}Few`), many: translate(`compose.${stem}Many`),
});

export const noteCountPhrase = (n: number) => countPhrase(n, forms('note'));
export const beatCountPhrase = (n: number) => countPhrase(n, forms('beats'));
export const melodyCountPhrase = (n: number) => countPhrase(n, forms('melody'));

export function melodyBeats(melody: Melody): number {
  return Math.round(totalBeats(melody.notes));
}

/** What smoothing did, in one line; none when it did nothing. */
export function smoothingLine(melody: Melody): string | null {
  const report = melody.smoothing;
  if (!report || report.idle) return null;
  const parts = [translate('compose.smooth.did', {
    runs: formatNumber(report.steadyRuns), wobble: formatNumber(Math.round(report.wobbleCents)),
  })];
  const now = melody.notes.filter((n) => !n.rest).length;
  if (report.plainNotes !== now) {
    parts.push(translate('compose.smooth.against', { plain: formatNumber(report.plainNotes), now: formatNumber(now) }));
  }
  if (report.breathsBridged > 0) parts.push(translate('compose.smooth.breaths', { n: formatNumber(report.breathsBridged) }));
  if (report.octavesRepaired > 0) parts.push(translate('compose.smooth.octaves'));
  return parts.join(' ');
}
