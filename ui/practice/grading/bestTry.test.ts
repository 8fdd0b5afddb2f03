import { describe, expect, it } from 'vitest';
import { defaultGradingConfig } from './config';
import { gradeBestTry, splitTries } from './bestTry';
import { targetsOf } from './targets';
import { playedRun } from './testNotes';

const C4 = 120, D4 = 124, E4 = 128, F4 = 130;
const cde = targetsOf({ notes: ['C4', 'D4', 'E4'] });
const title = 'سلم دو';

describe('gradeBestTry', () => {
  it('counts the better of two tries 3 s apart', () => {
    const first = playedRun([[C4, 20], [D4, 22], [F4]]);
    const second = playedRun([[C4], [D4, 3], [E4]], first.at(-1)!.tEnd + 3);
    const best = gradeBestTry([...first, ...second], cde, defaultGradingConfig, title, false);
    expect(best).toMatchObject({ chosen: 2, attempts: 2, freePlay: false });
    expect(best.result.score).toBe(100);
  });

  it.each([
    ['a gap under 2.5 s keeps one try', 2.4, 1],
    ['a gap of exactly 2.5 s starts a new one', 2.5, 2],
  ])('%s', (_why, gap, tries) => {
    const first = playedRun([[C4], [D4]]);
    const second = playedRun([[E4]], first[1].tEnd + gap);
    expect(splitTries([...first, ...second])).toHaveLength(tries);
  });

  it('keeps the whole capture when it scores higher than any try', () => {
    const first = playedRun([[C4]]);
    const second = playedRun([[D4], [E4]], first[0].tEnd + 3);
    const best = gradeBestTry([...first, ...second], cde, defaultGradingConfig, title, false);
    expect(best).toMatchObject({ chosen: null, attempts: 2, freePlay: false });
    expect(best.result.score).toBe(100);
  });

  it('never splits a timed take', () => {
    const timed = targetsOf({ notes: ['C4', 'D4', 'E4'], metronome: { bpm: 60, beatsPerNote: 2 } });
    const first = playedRun([[C4]]);
    const second = playedRun([[C4], [D4], [E4]], 10);
    expect(gradeBestTry([...first, ...second], timed, defaultGradingConfig, title, true)).toMatchObject({ chosen: null, attempts: 1, freePlay: false });
  });

  it.each([
    ['twelve notes with one match over four targets', 12, 1, true],
    ['seven notes are too few to be free play', 7, 1, false],
    ['two matches are 50 %', 12, 2, false],
  ])('free play: %s', (_why, count, matches, freePlay) => {
    const targets = targetsOf({ notes: ['C4', 'D4', 'E4', 'F4'] });
    const wandering = [C4, ...Array.from({ length: count - 1 }, (_, i) => 140 + i * 3)];
    if (matches === 2) wandering[2] = E4;
    const best = gradeBestTry(playedRun(wandering.map((q) => [q])), targets, defaultGradingConfig, title, false);
    expect(best.result.verdicts.filter((v) => v.outcome === 'matched')).toHaveLength(matches);
    expect(best.freePlay).toBe(freePlay);
  });

  it('finds no try in silence', () => {
    expect(gradeBestTry([], cde, defaultGradingConfig, title, false)).toMatchObject({ chosen: null, attempts: 0, freePlay: false });
  });
});
