// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { palette } from '../../model/views/palette';
import { CentsNeedle, needleColour, needlePercent } from './CentsNeedle';

afterEach(cleanup);

describe('needlePercent', () => {
  it.each([
    [0, 50, 50],
    [-25, 50, 25],
    [50, 50, 100],
    [-1200, 50, 0],
    [30, 100, 65],
  ])('%s cents in a range of %s stand at %s%%', (cents, range, percent) => {
    expect(needlePercent(cents, range)).toBe(percent);
  });
});

describe('needleColour', () => {
  it.each([
    [null, palette.line],
    [-15, palette.excellent],
    [15.5, palette.good],
    [-25, palette.good],
    [25.1, palette.review],
  ])('%s cents', (cents, colour) => {
    expect(needleColour(cents)).toBe(colour);
  });
});

describe('CentsNeedle', () => {
  it('is a meter of the rounded cents within its range', () => {
    render(<CentsNeedle cents={-12.6} />);
    const meter = screen.getByRole('meter', { name: 'انحراف النغمة بالسنت' });
    expect(meter.getAttribute('aria-valuenow')).toBe('-13');
    expect([meter.getAttribute('aria-valuemin'), meter.getAttribute('aria-valuemax')]).toEqual(['-50', '50']);
  });
});
