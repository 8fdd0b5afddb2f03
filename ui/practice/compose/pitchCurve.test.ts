import { describe, expect, it } from 'vitest';
import { frequencyOf } from '../../model/pitch';
import { type CurveBand, type CurveFrame, curveLayout, labelledSteps, timeLabels, withLabelRoom, yOf } from './pitchCurve';

const hop = 0.0107;

/** Frames of the given steps held 0.4 s each, from an engine-clock time well after start-up. */
function heldNotes(steps: readonly number[], from = 702.3): CurveFrame[] {
  return steps.flatMap((q, n) => Array.from({ length: 37 }, (_, k) => ({ t: from + n * 0.4 + k * hop, f0: frequencyOf(q, 440), conf: 0.95 })));
}

const bandsOf = (steps: readonly number[], from = 702.3): CurveBand[] =>
  steps.map((qIndex, n) => ({ tStart: from + n * 0.4, tEnd: from + n * 0.4 + 0.38, qIndex }));

describe('the pitch span', () => {
  const tune = [120, 124, 128, 130, 134];

  it.each([
    ['a clean take: its notes and two steps each way', heldNotes(tune), [118, 136]],
    // One frame two octaves up at an attack would squeeze the tune into the bottom quarter.
    ['a stray frame two octaves up is left off the span', [...heldNotes(tune).slice(0, 40), { t: 702.75, f0: frequencyOf(182, 440), conf: 0.9 }, ...heldNotes(tune).slice(40)], [118, 136]],
    ['and one two octaves down', [{ t: 702.2, f0: frequencyOf(72, 440), conf: 0.9 }, ...heldNotes(tune)], [118, 136]],
  ] as const)('%s', (_why, frames, [low, high]) => {
    const layout = curveLayout(frames, bandsOf(tune), 440)!;
    expect([layout.qLow, layout.qHigh]).toEqual([low, high]);
  });

  it('keeps every target in the span, even one nobody played', () => {
    const layout = curveLayout(heldNotes([120, 124]), bandsOf([120, 124, 148]), 440)!;
    expect(layout.qHigh).toBe(150);
  });
});

describe('the time axis', () => {
  it.each([
    // Frames stamped on the engine clock, 702 s after start-up, read from the take's own start.
    ['a 2-second take every half second', heldNotes([120, 124, 128, 130, 134]), [0, 0.5, 1, 1.5]],
    ['a 6-second take every second', heldNotes(Array.from({ length: 15 }, () => 120)), [0, 1, 2, 3, 4, 5]],
  ] as const)('%s', (_why, frames, seconds) => {
    const layout = curveLayout(frames, [], 440)!;
    const labels = timeLabels(layout);
    expect(labels.map((l) => l.seconds)).toEqual(seconds);
    expect(labels[0].t).toBe(layout.t0);
  });
});

describe('row names', () => {
  it.each([
    // G and G sharp are both played: on a tall span their rows lie 6 px apart.
    ['two melody steps a half tone apart on a tall span', 96, 168, [134, 136]],
    ['a tune on a short span', 116, 140, [120, 124, 128, 130, 134]],
  ] as const)('%s never print over each other', (_why, qLow, qHigh, melody) => {
    const layout = { ...curveLayout(heldNotes([qLow, qHigh]), [], 440)!, qLow, qHigh };
    const ys = labelledSteps(layout, new Set(melody)).map((q) => yOf(layout, q)).sort((a, b) => a - b);
    expect(ys.length).toBeGreaterThan(1);
    ys.slice(1).forEach((y, i) => expect(y - ys[i]).toBeGreaterThanOrEqual(12));
  });

  it('names every melody step where the rows are tall enough', () => {
    const layout = { ...curveLayout(heldNotes([116, 140]), [], 440)!, qLow: 116, qHigh: 140 };
    expect(labelledSteps(layout, new Set([120, 124, 128, 130, 134])).filter((q) => [120, 124, 128, 130, 134].includes(q)))
      .toEqual([120, 124, 128, 130, 134]);
  });

  it.each([[20, 44], [70, 76]])('a widest name of %s px moves the plot to x %s', (widest, left) => {
    const layout = curveLayout(heldNotes([120, 124]), [], 440)!;
    expect(withLabelRoom(layout, widest).left).toBe(left);
  });
});
