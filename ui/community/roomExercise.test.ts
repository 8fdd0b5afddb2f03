import { describe, expect, it } from 'vitest';
import { notesOf } from '../model/catalogues';
import { instrumentById } from '../model/instruments';
import { curriculum } from '../practice/curriculum/shippedContent';
import type { PlayExercise } from '../practice/curriculum/types';
import { roomExercise } from './roomExercise';

const play = (id: string) => curriculum.exerciseById(id) as PlayExercise;
const pitches = (exercise: PlayExercise | undefined) => (exercise ? notesOf(exercise).map((n) => n.qIndex) : undefined);

describe('roomExercise', () => {
  it.each([
    // The oud's scale and its sīkāh, an octave below the violin's G string: the violin plays its own octave.
    ['the oud\'s C major on the violin', 'u0-e8-play-do-major', 'violin', pitches(play('u0-e8v-play-do-major'))],
    ['the oud\'s sīkāh on the violin', 'u0-e12-find-sikah', 'violin', pitches(play('u0-e12v-find-sikah'))],
    ['the oud\'s jins rast on the violin', 'u0-e13-play-jins-rast', 'violin', pitches(play('u0-e13v-play-jins-rast'))],
    // The violin's C5 lies above the oud's highest place: the oud plays the octave below, its own.
    ['the violin\'s C major on the oud', 'u0-e8v-play-do-major', 'oud', pitches(play('u0-e8-play-do-major'))],
    // Already within reach: as written.
    ['the violin\'s sīkāh on the oud', 'u0-e12v-find-sikah', 'oud', pitches(play('u0-e12v-find-sikah'))],
    ['the oud\'s own exercise', 'u0-e8-play-do-major', 'oud', pitches(play('u0-e8-play-do-major'))],
    // A voice has no fixed places to check: as written.
    ['the oud\'s C major sung', 'u0-e8-play-do-major', 'voice', pitches(play('u0-e8-play-do-major'))],
    ['an exercise this version lacks', 'u9-e1-later', 'violin', undefined],
    ['an exercise that is not played', 'u0-e4-write-re-major', 'violin', undefined],
  ])('%s', (_why, exerciseId, instrumentId, expected) => {
    expect(pitches(roomExercise(exerciseId, instrumentById(instrumentId)))).toEqual(expected);
  });

  it('keeps the exercise itself, its id and title, when it is the instrument\'s own', () => {
    expect(roomExercise('u0-e8-play-do-major', instrumentById('oud'))).toBe(play('u0-e8-play-do-major'));
    expect(roomExercise('u0-e8-play-do-major', instrumentById('violin'))).toMatchObject({ id: 'u0-e8-play-do-major', titleAr: play('u0-e8-play-do-major').titleAr });
  });
});
