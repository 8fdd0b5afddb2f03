import { describe, expect, it } from 'vitest';
import type { Melody as SavedMelody } from '../store/progressStore';
import { practiceOffer, unplayableList } from './practiceOffer';

const saved = (...pitches: number[]): SavedMelody => ({
  id: 'm1', createdAt: '2026-01-01T00:00:00.000Z', nameAr: 'لحن', bpm: 90,
  notes: pitches.map((q) => ({ q, beats: 1, rest: false, seconds: 0.6, edited: false, cents: 0, conf: 1 })),
});

describe('practiceOffer', () => {
  it.each([
    ['a tune on the oud is offered as it is', saved(96, 100, 103), false, 0, null, true, null],
    ['a tune from C2 is moved up an octave', saved(72, 76, 96), false, 1, null, true, null],
    ['asked as written, it only says it could be moved', saved(72, 76, 96), true, 0, 1, false, null],
    ['a tune above the oud is moved down', saved(144, 148), false, -1, null, true, null],
    ['a tune wider than the oud is too wide', saved(72, 140), false, 0, null, false, 'tooWide'],
    ['one note is too short', saved(96), false, 0, null, false, 'tooShort'],
  ] as const)('%s', (_why, record, asWritten, moved, couldMove, built, problem) => {
    const offer = practiceOffer(record, asWritten);
    expect(offer.moved).toBe(moved);
    expect(offer.couldMove).toBe(couldMove);
    expect(offer.exercise !== null).toBe(built);
    expect(offer.problem).toBe(problem);
    expect(offer.melody.notes[0].qIndex).toBe(record.notes[0].q + moved * 24);
  });
});

describe('unplayableList', () => {
  it.each([
    ['two notes', [48, 52], 'دو، ري'],
    ['seven notes, six named', [60, 62, 64, 65, 67, 69, 71].map((m) => m * 2 - 72), 'دو، ري، مي، فا، صول، لا…'],
  ])('%s', (_why, pitches, text) => {
    expect(unplayableList(pitches.map((qIndex, index) => ({ index, qIndex, reason: 'tooLow' as const })))).toBe(text);
  });
});
