// Geometry and texts of the fingerboard drawings, kept apart from the SVG components.
// Exports: BoardGrid, oudGrid, instrumentGrid, cellCentre, cellBox, courseLineWidth,
// headerTexts, HeaderText, visibleCourses, registerGroup, leverText, positionBandSteps.

import { localDigits } from './arabicText';
import { violinFinger } from './instruments';

/** Columns are steps 0..highest from left to right; rows are courses, the lowest course first. */
export interface BoardGrid {
  left: number;
  top: number;
  columnWidth: number;
  rowHeight: number;
  columns: number;
  rows: number;
  width: number;
  height: number;
}

export function oudGrid(courseCount: number, highestDastan: number, height?: number): BoardGrid {
  const columns = highestDastan + 1;
  return {
    left: 74, top: 34, columnWidth: 62, rowHeight: 46, columns, rows: courseCount,
    width: 74 + columns * 62 + 20,
    height: height ?? 34 + courseCount * 46 + 26,
  };
}

export function instrumentGrid(courseCount: number, highestStep: number, height?: number): BoardGrid {
  const columns = highestStep + 1;
  return {
    left: 78, top: 36, columnWidth: 62, rowHeight: 48, columns, rows: courseCount,
    width: 78 + columns * 62 + 24,
    height: height ?? 36 + courseCount * 48 + 34,
  };
}

/** Centre of a place; a half step lands on the line between two cells. */
export function cellCentre(grid: BoardGrid, step: number, row: number): { x: number; y: number } {
  return {
    x: grid.left + step * grid.columnWidth + grid.columnWidth / 2,
    y: grid.top + row * grid.rowHeight + grid.rowHeight / 2,
  };
}

export function cellBox(grid: BoardGrid, step: number, row: number): { x: number; y: number; width: number; height: number } {
  return { x: grid.left + step * grid.columnWidth, y: grid.top + row * grid.rowHeight, width: grid.columnWidth, height: grid.rowHeight };
}

/** The lowest course (row 0) is drawn thickest. */
export function courseLineWidth(grid: BoardGrid, row: number, perRow: number): number {
  return 1 + (grid.rows - row) * perRow;
}

export interface HeaderText {
  step: number;
  text: string;
  dimmed: boolean;
}

/**
 * Texts over the columns: the open column is named "مطلق" (a zero over it read as a dot), then
 * dastāns in Latin digits whatever the numerals chosen, as oud books number them; for the violin,
 * the finger of each step in first position, in the chosen numerals, dimmed where it is stretched.
 */
export function headerTexts(columns: number, layout: 'dastan' | 'position'): HeaderText[] {
  const texts: HeaderText[] = [];
  for (let step = 0; step < columns; step++) {
    if (step === 0) {
      texts.push({ step, text: 'مطلق', dimmed: false });
    } else if (layout === 'dastan') {
      texts.push({ step, text: String(step), dimmed: false });
    } else {
      const fingering = violinFinger(step);
      texts.push({ step, text: fingering ? localDigits(String(fingering.finger)) : '', dimmed: !!fingering?.extended });
    }
  }
  return texts;
}

/** Steps covered by the first-position band of the violin drawing. */
export function positionBandSteps(highestStep: number): number {
  return Math.min(highestStep, 8);
}

/**
 * Course indices to list, highest first: all of them when asked or when nothing is marked,
 * otherwise those within three courses of a marked one.
 */
export function visibleCourses(courseCount: number, marked: readonly number[], showAll: boolean): number[] {
  const all = Array.from({ length: courseCount }, (_, i) => courseCount - 1 - i);
  if (showAll || marked.length === 0) return all;
  return all.filter((i) => marked.some((m) => Math.abs(m - i) <= 3));
}

/** Shading group of a qanun course by its register word; neighbouring groups alternate. */
export function registerGroup(nameAr: string): number {
  if (nameAr.includes('الغليظ')) return 0;
  if (nameAr.includes('القرار')) return 1;
  if (nameAr.includes('الجواب')) return 3;
  return 2;
}

/** A lever setting in quarter tones as shown in its ring: "+١", "−٢"; empty for 0. */
export function leverText(shift: number): string {
  if (shift === 0) return '';
  return `${shift > 0 ? '+' : '\u2212'}${localDigits(String(Math.abs(shift)))}`;
}
