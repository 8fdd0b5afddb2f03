// @vitest-environment jsdom
// The fingering board of an exercise: every place the exercise needs carries its numbered mark
// inside the drawing, however far along the neck it lies.
import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { FingeringPanel } from './FingeringPanel';
import { fingeringPlaces } from './takeModel';

afterEach(cleanup);

describe('the fingering board', () => {
  it.each([
    ['the C-major exercise, up to dastān 4', [['لا', 3], ['ري', 0], ['ري', 2], ['ري', 3], ['صول', 0], ['صول', 2], ['صول', 4], ['دو', 0]], 6],
    ['a melody C4 D4 E4 F4 G4 on the دو course, up to dastān 7', [['دو', 0], ['دو', 2], ['دو', 4], ['دو', 5], ['دو', 7]], 8],
    ['a melody reaching a quarter tone past dastān 8', [['دو', 0], ['دو', 8.5]], 10],
  ] as const)('%s', (_why, fingering, columns) => {
    const places = fingeringPlaces(fingering.map(([course, dastan]) => ({ course, dastan })));
    const { container } = render(<FingeringPanel places={places} grades={[]} targets={[]} phase="idle" cursor={null} />);
    const board = container.querySelector('svg.oud-drawing')!;
    const width = Number(board.getAttribute('width'));
    expect(width).toBe(74 + columns * 62 + 20);
    const centres = [...board.querySelectorAll('.place-mark > circle:first-child')].map((c) => Number(c.getAttribute('cx')));
    expect(centres).toHaveLength(fingering.length);
    for (const x of centres) expect(x + 14).toBeLessThanOrEqual(width);
  });
});
