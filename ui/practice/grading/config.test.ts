import { describe, expect, it } from 'vitest';
import { instrumentById } from '../../model/instruments';
import { defaultGradingConfig, exerciseGradingConfig, gradingConfigFor, pitchGradeOf, timingGradeOf } from './config';

describe('gradingConfigFor', () => {
  it.each([
    ['oud', 30, true, 0.85, 0.08],
    ['violin', 42, false, 0.85, 0.08],
    ['voice', 35, false, 0.7, 0.14],
  ])('%s', (id, tolerance, onsets, minConfidence, minNoteSeconds) => {
    const config = gradingConfigFor(instrumentById(id));
    expect(config).toMatchObject({ segmentToleranceCents: tolerance, onsetsSeparateNotes: onsets, minConfidence, minNoteSeconds });
    expect(config.pitch).toEqual(defaultGradingConfig.pitch);
  });

  it('takes the exercise pass mark, 75 when it has none', () => {
    expect(exerciseGradingConfig(instrumentById('oud'), { passScore: 70 }).passScore).toBe(70);
    expect(exerciseGradingConfig(instrumentById('oud'), {}).passScore).toBe(75);
  });
});

describe('grade bounds', () => {
  it.each([
    [15, 'ممتاز'], [-15.0000005, 'ممتاز'], [15.01, 'جيد'], [25, 'جيد'], [-25.0000009, 'جيد'], [25.001, 'راجع'],
  ])('pitch %s cents is %s', (cents, grade) => {
    expect(pitchGradeOf(cents, defaultGradingConfig)).toBe(grade);
  });

  it.each([
    [0.06, 'ممتاز'], [-0.05, 'ممتاز'], [0.07, 'جيد'], [-0.12, 'جيد'], [0.121, 'راجع'],
  ])('timing %s s is %s', (seconds, grade) => {
    expect(timingGradeOf(seconds, defaultGradingConfig)).toBe(grade);
  });
});
