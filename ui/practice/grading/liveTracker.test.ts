import { describe, expect, it } from 'vitest';
import { defaultGradingConfig } from './config';
import { LiveTracker, type LiveState } from './liveTracker';
import { targetsOf } from './targets';
import { type HeldNote, framesOf } from './testNotes';

const C4 = 120, D4 = 124, Ed4 = 127, F4 = 130;

function tracker(notes = ['C4', 'D4', 'E4']): LiveTracker {
  return new LiveTracker(targetsOf({ notes }), defaultGradingConfig, 440, 'سلم دو', false);
}

/** Every state the tracker returns while the notes are played. */
function play(live: LiveTracker, notes: readonly HeldNote[]): LiveState[] {
  return framesOf(notes).map((frame) => live.step(frame));
}

describe('LiveTracker', () => {
  it('advances on a matched note once it ends, marking its grade', () => {
    const live = tracker();
    const states = play(live, [{ qIndex: C4, cents: 4, frames: 20 }]);
    expect(states[1].status).toBe('waiting');
    expect(states[4]).toMatchObject({ status: 'onTarget', liveGrade: 'ممتاز', correctionAr: 'مضبوطة', cursor: 0 });
    const [ended] = play(live, [{ qIndex: null, frames: 1 }]);
    expect(ended).toMatchObject({ cursor: 1, degrees: ['ممتاز', 'current', 'pending'], status: 'waiting', correctionAr: null });
  });

  it.each([
    ['flat', -20, 'جيد', 'ارفع قليلاً — ٢٠ سنت'],
    ['sharp', 17, 'جيد', 'أنزل قليلاً — ١٧ سنت'],
    ['far sharp', 24, 'جيد', 'أنزل قليلاً — ٢٤ سنت'],
  ])('tells which way to move when %s', (_why, cents, grade, correction) => {
    const state = play(tracker(), [{ qIndex: C4, cents, frames: 6 }]).at(-1)!;
    expect(state).toMatchObject({ status: 'onTarget', liveGrade: grade, correctionAr: correction });
    expect(state.centsFromTarget).toBeCloseTo(cents, 6);
  });

  it.each([
    ['a wrong note', ['C4', 'D4'], F4, 'أنت على مي دييز — جهاركاه — المطلوب دو — راست'],
    ['a quarter tone off', ['E4', 'F4'], Ed4, 'أنت على مي نصف بيمول — سيكاه — المطلوب مي — بوسليك، والفرق بينهما ربع تون'],
  ])('holds on %s after five settled frames and does not advance', (_why, notes, heard, correction) => {
    const live = tracker(notes);
    const states = play(live, [{ qIndex: heard, frames: 20 }]);
    // Settled from the third frame: evaluations 1–4 wait, the fifth decides.
    expect(states.slice(2, 6).map((s) => s.status)).toEqual(['waiting', 'waiting', 'waiting', 'waiting']);
    expect(states[6]).toMatchObject({ status: 'wrongNote', heardQIndex: heard, correctionAr: correction });
    const [ended] = play(live, [{ qIndex: null, frames: 1 }]);
    expect(ended).toMatchObject({ cursor: 0, degrees: ['current', 'pending'], status: 'waiting' });
    expect(live.heard().map((n) => n.qIndex)).toEqual([heard]);
  });

  it('skips a target when the next one is held long enough', () => {
    const live = tracker();
    play(live, [{ qIndex: D4, frames: 20 }, { qIndex: null, frames: 1 }]);
    expect(live.state()).toMatchObject({ cursor: 2, degrees: ['skipped', 'ممتاز', 'current'] });
  });

  it('does not count a note too short to decide', () => {
    const live = tracker();
    play(live, [{ qIndex: C4, frames: 4 }, { qIndex: null, frames: 1 }, { qIndex: F4, frames: 9 }, { qIndex: null, frames: 1 }]);
    expect(live.state()).toMatchObject({ cursor: 0, degrees: ['current', 'pending', 'pending'] });
  });

  it.each([
    ['under 2.5 s', 230, 0, null],
    ['from 2.5 s', 236, 1, 'التالية: دو — راست'],
    ['from 6 s', 563, 2, 'التالية: دو — راست'],
  ])('offers help after silence %s', (_why, frames, help, correction) => {
    const state = play(tracker(), [{ qIndex: null, frames }]).at(-1)!;
    expect(state).toMatchObject({ status: 'waiting', help, correctionAr: correction });
  });

  it('separates repeated notes at attacks and reports done', () => {
    const live = tracker(['C4', 'C4']);
    const frames = framesOf([{ qIndex: C4, frames: 20 }, { qIndex: C4, frames: 20 }]);
    frames.forEach((frame, i) => {
      live.step(frame);
      if (i === 20) live.onset({ t: frame.t });
    });
    const result = live.finish();
    expect(live.state()).toMatchObject({ status: 'done', correctionAr: 'انتهى — أحسنت', help: 0, degrees: ['ممتاز', 'ممتاز'] });
    expect(result.score).toBe(100);
    expect(live.heard()).toHaveLength(2);
  });
});
