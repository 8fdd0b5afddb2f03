import { describe, expect, it } from 'vitest';
import { defaultGradingConfig } from './config';
import { gradeTimedTake, noteTick, slipLimitMs, startTiming, type TakeTiming, type TickTiming } from './takeTiming';
import { targetsOf } from './targets';
import { played } from './testNotes';

const C4 = 120, D4 = 124, E4 = 128;
const t0 = 1079.43;
// 60 bpm, two beats a note, after a count-in of eight beats.
const targets = targetsOf({ notes: ['C4', 'D4', 'E4'], metronome: { bpm: 60, beatsPerNote: 2 } }, t0);
const onTime = (late: number) => [C4, D4, E4].map((q, i) => played(q, 0, targets[i].tExpected! + late, targets[i].tExpected! + late + 1.5));

const tick = (t: number, slipMs?: number): TickTiming => ({ t, slipMs });
const timingOf = (ticks: TickTiming[]): TakeTiming => ticks.reduce(noteTick, startTiming());

describe('take timing', () => {
  it.each([
    ['steady clocks', [tick(t0, 0), tick(t0 + 1, 0), tick(t0 + 2, 0.4)], false],
    ['a slip before the take, reported on its first tick', [tick(t0, 495), tick(t0 + 1, 0)], false],
    ['a stall during the take', [tick(t0, 0), tick(t0 + 1, 0), tick(t0 + 2.5, 495)], true],
    ['a slip of exactly the limit', [tick(t0), tick(t0 + 1, slipLimitMs)], true],
    ['simulated ticks say nothing of slips', [tick(t0), tick(t0 + 1)], false],
  ])('%s', (_why, ticks, slipped) => {
    expect(timingOf(ticks)).toEqual({ t0, slipped });
  });

  it('grades a take whose clocks slipped on pitch alone and says so, instead of false lateness', () => {
    const late = onTime(45.6);
    const slipped = gradeTimedTake(late, targets, defaultGradingConfig, 'سلم', true, { t0, slipped: true });
    expect(slipped.timingNotGraded).toBe(true);
    expect(slipped.result.score).toBe(100);
    expect(slipped.result.verdicts.map((v) => v.timingGrade)).toEqual([null, null, null]);

    const held = gradeTimedTake(late, targets, defaultGradingConfig, 'سلم', true, { t0, slipped: false });
    expect(held.timingNotGraded).toBe(false);
    expect(held.result.verdicts.map((v) => v.timingGrade)).toEqual(['راجع', 'راجع', 'راجع']);
  });

  it('grades timing as usual when the clocks held, and leaves untimed takes untimed', () => {
    const graded = gradeTimedTake(onTime(0.25), targets, defaultGradingConfig, 'سلم', true, { t0, slipped: false });
    expect(graded.result.verdicts.map((v) => v.timingGrade)).toEqual(['راجع', 'راجع', 'راجع']);
    const untimed = gradeTimedTake(onTime(0), targets, defaultGradingConfig, 'سلم', false, { t0: null, slipped: true });
    expect(untimed.timingNotGraded).toBe(false);
  });
});
