import { describe, expect, it } from 'vitest';
import { instrumentById } from '../../model/instruments';
import { defaultGradingConfig, gradingConfigFor } from './config';
import { NoteSegmenter, median, segmentTake } from './segmenter';
import { HOP, framesOf } from './testNotes';

const oud = gradingConfigFor(instrumentById('oud'));
const violin = gradingConfigFor(instrumentById('violin'));

describe('segmentTake', () => {
  it.each([
    ['the oud separates two equal notes at the attack', oud, 2],
    ['the violin merges them', violin, 1],
  ])('%s', (_why, config, count) => {
    const frames = framesOf([{ qIndex: 120, frames: 30 }, { qIndex: 120, frames: 30 }]);
    const onsets = [{ t: frames[30].t, strength: 90 }, { t: frames[0].t, strength: 90 }];
    const notes = segmentTake(frames, onsets, config, 440);
    expect(notes.map((n) => n.qIndex)).toEqual(Array(count).fill(120));
    expect(notes[0].tStart).toBe(0);
    expect(notes.at(-1)?.tEnd).toBeCloseTo(59 * HOP, 9);
  });

  it.each([
    ['silence ends a note', [{ qIndex: 120, frames: 20 }, { qIndex: null, frames: 3 }, { qIndex: 120, frames: 20 }], [120, 120]],
    ['low confidence counts as silence', [{ qIndex: 120, frames: 20 }, { qIndex: 120, frames: 2, conf: 0.5 }, { qIndex: 124, frames: 20 }], [120, 124]],
    ['a jump starts a new note', [{ qIndex: 120, frames: 20 }, { qIndex: 121, frames: 20 }], [120, 121]],
    ['a note shorter than 80 ms is dropped', [{ qIndex: 120, frames: 7 }, { qIndex: null, frames: 2 }, { qIndex: 124, frames: 9 }], [124]],
    ['a small wobble stays in the note', [{ qIndex: 120, frames: 10 }, { qIndex: 120, cents: 25, frames: 10 }, { qIndex: 120, frames: 10 }], [120]],
  ])('%s', (_why, notes, expected) => {
    expect(segmentTake(framesOf(notes), [], defaultGradingConfig, 440).map((n) => n.qIndex)).toEqual(expected);
  });

  it('freezes the centre after three frames, so a slow slide breaks off', () => {
    const steps = [0, 0, 0, 10, 20, 30, 40, 40, 40, 40, 40, 40, 40, 40, 40];
    const frames = steps.flatMap((cents, i) => framesOf([{ qIndex: 120, cents, frames: 1 }], i * HOP));
    const notes = segmentTake(frames, [], { ...defaultGradingConfig, minNoteSeconds: 0.01 }, 440);
    expect(notes).toHaveLength(2);
    expect(notes[0].tEnd).toBeCloseTo(5 * HOP, 9);
    expect(notes[1].centsOffset).toBeCloseTo(-10, 6);
    expect(notes[1].qIndex).toBe(121);
  });

  it('reads pitches under the reference pitch of the settings', () => {
    const frames = framesOf([{ qIndex: 138, cents: 2, frames: 20 }]).map((f) => ({ ...f, f0: (f.f0 as number) * (442 / 440) }));
    const [note] = segmentTake(frames, [], defaultGradingConfig, 442);
    expect(note.qIndex).toBe(138);
    expect(note.centsOffset).toBeCloseTo(2, 6);
  });
});

describe('NoteSegmenter', () => {
  it('reports the held note, settled from three frames, and ignores onsets before it', () => {
    const segmenter = new NoteSegmenter(oud, 440);
    const frames = framesOf([{ qIndex: 124, cents: -6, frames: 3 }], 1);
    segmenter.push(frames[0]);
    segmenter.push(frames[1]);
    expect(segmenter.pending()).toMatchObject({ qIndex: 124, frames: 2, settled: false });
    segmenter.push(frames[2]);
    expect(segmenter.pending()?.settled).toBe(true);
    expect(segmenter.pending()?.centsOffset).toBeCloseTo(-6, 6);
    expect(segmenter.pushOnset({ t: 0.5 })).toBeNull();
    expect(segmenter.pending()).not.toBeNull();
    segmenter.reset();
    expect(segmenter.pending()).toBeNull();
    expect(segmenter.flush()).toBeNull();
  });

  it('takes the mean of the middle two for an even count', () => {
    expect(median([4, 1, 3, 2])).toBe(2.5);
    expect(median([5, 1, 3])).toBe(3);
  });
});
