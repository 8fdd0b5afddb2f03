import { describe, expect, it } from 'vitest';
import { currentSizeIndex, dockFractions, neighbourSize, restingPlace } from './panelLayout';

describe('mirror sizes', () => {
  it.each([
    { setting: 0.35, current: 0.31, smaller: 0.22, bigger: 0.42 },
    { setting: 0.31, current: 0.31, smaller: 0.22, bigger: 0.42 },
    { setting: 0.8, current: 0.8, smaller: 0.68, bigger: null },
    { setting: 0.22, current: 0.22, smaller: null, bigger: 0.31 },
    { setting: 0.1, current: 0.22, smaller: null, bigger: 0.31 },
    // Halfway between 0.42 and 0.55: the first of the two.
    { setting: 0.485, current: 0.42, smaller: 0.31, bigger: 0.55 },
  ])('setting $setting', ({ setting, current, smaller, bigger }) => {
    expect([0.22, 0.31, 0.42, 0.55, 0.68, 0.8][currentSizeIndex(setting)]).toBe(current);
    expect(neighbourSize(setting, -1)).toBe(smaller);
    expect(neighbourSize(setting, 1)).toBe(bigger);
  });
});

describe('docked card', () => {
  const window = { width: 1000, height: 800 };
  const card = { width: 300, height: 200 };

  it.each([
    { dockX: 0, dockY: 0, left: 0, top: 0 },
    { dockX: 1, dockY: 1, left: 700, top: 600 },
    { dockX: 0.5, dockY: 0.25, left: 350, top: 150 },
    { dockX: 2, dockY: -1, left: 700, top: 0 },
    { dockX: Number.NaN, dockY: Number.POSITIVE_INFINITY, left: 0, top: 0 },
  ])('rests at ($dockX, $dockY)', ({ dockX, dockY, left, top }) => {
    expect(restingPlace(dockX, dockY, window, card)).toEqual({ left, top });
  });

  it.each([
    { name: 'the middle of a 1000 px window with a 300 px card', left: 350, top: 300, at: { dockX: 0.5, dockY: 0.5 } },
    { name: 'dragged past the edges', left: -50, top: 900, at: { dockX: 0, dockY: 1 } },
    { name: 'no free space', left: 10, top: 10, at: { dockX: 0, dockY: 0 }, win: { width: 300, height: 200 } },
  ])('lets go in $name', ({ left, top, at, win }) => {
    expect(dockFractions(left, top, win ?? window, card)).toEqual(at);
  });

  it('gives no space to a card bigger than the window', () => {
    expect(restingPlace(1, 1, { width: 200, height: 100 }, card)).toEqual({ left: 0, top: 0 });
  });
});
