// The stored form of a melody and back: the store keeps beats, pitches and measured lengths, never
// the take's capture times.
// Exports: toStored, fromStored.

import type { Melody as SavedMelody, MelodyNote as SavedNote } from '../store/progressStore';
import type { Melody, MelodyNote } from './melody';
import { markStoredTriplets } from './rhythm';

export function toStored(melody: Melody): Pick<SavedMelody, 'bpm' | 'notes'> {
  return {
    bpm: melody.bpm,
    notes: melody.notes.map((note) => ({
      q: note.qIndex, beats: note.beats, rest: note.rest, seconds: note.seconds,
      edited: note.edited, cents: note.centsOffset, conf: note.confidence,
    })),
  };
}

// A file from elsewhere may carry notes without a measured length; such a length was set by
// hand, so a new tempo must not rewrite it.
const hasSeconds = (note: SavedNote): boolean => typeof note.seconds === 'number' && note.seconds > 0;

export function fromStored(saved: Pick<SavedMelody, 'bpm' | 'notes'>): Melody {
  const beat = 60 / saved.bpm;
  const notes = saved.notes.map((note): MelodyNote => ({
    qIndex: note.q,
    centsOffset: note.cents ?? 0,
    seconds: hasSeconds(note) ? note.seconds : note.beats * beat,
    beats: note.beats,
    rest: note.rest,
    confidence: note.conf ?? 1,
    loose: false,
    edited: hasSeconds(note) ? note.edited : true,
  }));
  return { bpm: saved.bpm, bpmGuessed: false, notes: markStoredTriplets(notes) };
}
