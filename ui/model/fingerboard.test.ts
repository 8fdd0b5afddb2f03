import { setNumeralMode } from './arabicText';
import { describe, expect, it } from 'vitest';
import {
  cellCentre, courseLineWidth, headerTexts, instrumentGrid, leverText, oudGrid, positionBandSteps,
  registerGroup, visibleCourses,
} from './fingerboard';

describe('grids', () => {
  it('sizes the oud drawing from its courses and dastāns', () => {
    const grid = oudGrid(5, 9);
    expect([grid.width, grid.height]).toEqual([74 + 10 * 62 + 20, 34 + 5 * 46 + 26]);
    expect(oudGrid(5, 5, 200).height).toBe(200);
    expect(courseLineWidth(grid, 0, 0.35)).toBeCloseTo(2.75);
    expect(courseLineWidth(grid, 4, 0.35)).toBeCloseTo(1.35);
  });

  it('sizes the instrument drawing', () => {
    const grid = instrumentGrid(4, 7);
    expect([grid.width, grid.height]).toEqual([78 + 8 * 62 + 24, 36 + 4 * 48 + 34]);
    expect(courseLineWidth(grid, 0, 0.4)).toBeCloseTo(2.6);
  });

  it('puts a quarter-tone place on the line between two cells', () => {
    const grid = oudGrid(5, 9);
    expect(cellCentre(grid, 3, 4)).toEqual({ x: 74 + 3 * 62 + 31, y: 34 + 4 * 46 + 23 });
    expect(cellCentre(grid, 3.5, 4).x).toBe(74 + 4 * 62);
  });
});

describe('headers', () => {
  it.each([
    // Dastāns stay Latin in both, as oud books number them; the violin's fingers follow the setting.
    { mode: 'arabic' as const, dastan: ['مطلق', '1', '2', '3'], violin: ['مطلق', '١', '١', '٢'] },
    { mode: 'western' as const, dastan: ['مطلق', '1', '2', '3'], violin: ['مطلق', '1', '1', '2'] },
  ])('names the open column and numbers the rest in $mode numerals', ({ mode, dastan, violin }) => {
    setNumeralMode(mode);
    try {
      expect(headerTexts(4, 'dastan').map((h) => h.text)).toEqual(dastan);
      expect(headerTexts(4, 'position').map((h) => h.text)).toEqual(violin);
    } finally {
      setNumeralMode('arabic');
    }
  });

  it('shows violin fingers, dimmed when stretched and blank past the fourth', () => {
    expect(headerTexts(10, 'position').map((h) => [h.text, h.dimmed])).toEqual([
      ['مطلق', false], ['١', true], ['١', false], ['٢', true], ['٢', false],
      ['٣', true], ['٣', false], ['٤', true], ['٤', false], ['', false],
    ]);
    expect([positionBandSteps(7), positionBandSteps(12)]).toEqual([7, 8]);
  });
});

describe('course list', () => {
  it.each([
    { marked: [], showAll: false, visible: [9, 8, 7, 6, 5, 4, 3, 2, 1, 0] },
    { marked: [5], showAll: true, visible: [9, 8, 7, 6, 5, 4, 3, 2, 1, 0] },
    { marked: [5], showAll: false, visible: [8, 7, 6, 5, 4, 3, 2] },
    { marked: [0, 9], showAll: false, visible: [9, 8, 7, 6, 3, 2, 1, 0] },
  ])('marked $marked, all $showAll', ({ marked, showAll, visible }) => {
    expect(visibleCourses(10, marked, showAll)).toEqual(visible);
  });

  it.each([
    { name: 'دو الغليظ', group: 0 },
    { name: 'مي القرار', group: 1 },
    { name: 'صول', group: 2 },
    { name: 'لا الجواب', group: 3 },
  ])('$name is in register group $group', ({ name, group }) => {
    expect(registerGroup(name)).toBe(group);
  });

  it.each([
    { shift: -1, text: '\u2212١' },
    { shift: 2, text: '+٢' },
    { shift: 0, text: '' },
  ])('lever $shift reads $text', ({ shift, text }) => {
    expect(leverText(shift)).toBe(text);
  });
});
