// The oud fingerboard: courses by dastān, with marks, cell labels and clickable cells.
// Exports: OudMark, OudTone, OudDrawingProps, OudDrawing, oudToneColours.

import type { ReactElement } from 'react';
import { localDigits } from '../arabicText';
import { arabicFontFamily } from '../font';
import { cellBox, cellCentre, courseLineWidth, headerTexts, oudGrid } from '../fingerboard';
import { type Course, type OudPosition, fiveCourseOud, isQuarterStop } from '../instruments';
import { semitoneLabel } from '../notes';
import type { Tone } from './palette';
import { palette } from './palette';
import { BoardCell, CellLabel, PlaceMark } from './boardParts';

export type OudTone = Tone;

export interface OudMark extends OudPosition {
  tone?: OudTone;
  label?: string;
}

export interface OudDrawingProps {
  courses?: readonly Course[];
  highestDastan?: number;
  marks?: readonly OudMark[];
  showLabels?: boolean;
  onCell?: (position: OudPosition, qIndex: number) => void;
  height?: number;
}

export const oudToneColours: Readonly<Record<OudTone, string>> = {
  target: '#d9a441',
  active: '#f0c46a',
  correct: '#6fbf8e',
  wrong: '#e07a5f',
  ghost: '#5c4a3a',
};

const nutColour = '#8d7b6a';
const fretColour = '#3a2f27';

export function OudDrawing(props: OudDrawingProps): ReactElement {
  const { courses = fiveCourseOud, highestDastan = 9, marks = [], showLabels = false, onCell, height } = props;
  const grid = oudGrid(courses.length, highestDastan, height);
  const boardBottom = grid.top + grid.rows * grid.rowHeight;
  const boardRight = grid.left + grid.columns * grid.columnWidth;
  const steps = Array.from({ length: grid.columns }, (_, d) => d);
  return (
    <svg
      width={grid.width} height={grid.height} viewBox={`0 0 ${grid.width} ${grid.height}`}
      role={onCell ? 'group' : 'img'} aria-label="لوحة أوتار العود وأماكن النغمات"
      direction="ltr" fontFamily={arabicFontFamily} className="oud-drawing"
    >
      {headerTexts(grid.columns, 'dastan').map((h) => (
        <text key={h.step} className="board-head" x={cellCentre(grid, h.step, 0).x} y={20} textAnchor="middle" fontSize={12} fill={palette.muted}>{h.text}</text>
      ))}
      {courses.map((course, row) => {
        const { y } = cellCentre(grid, 0, row);
        return (
          <g key={course.index}>
            <text x={58} y={y + 5} textAnchor="end" fontSize={15} fill={palette.ink}>{course.nameAr}</text>
            <line x1={grid.left} y1={y} x2={boardRight} y2={y} stroke={palette.string} strokeWidth={courseLineWidth(grid, row, 0.35)} />
          </g>
        );
      })}
      {steps.map((d) => {
        const x = grid.left + (d + 1) * grid.columnWidth;
        return <line key={d} x1={x} y1={grid.top} x2={x} y2={boardBottom} stroke={d === 0 ? nutColour : fretColour} strokeWidth={d === 0 ? 3 : 1} />;
      })}
      {courses.map((course, row) => steps.map((d) => {
        const qIndex = course.open + d * 2;
        const box = cellBox(grid, d, row);
        const centre = cellCentre(grid, d, row);
        return (
          <g key={`${row}-${d}`}>
            {showLabels && (
              <CellLabel x={centre.x} y={centre.y - 8} text={semitoneLabel(qIndex)} colour={palette.muted} />
            )}
            {onCell && (
              <BoardCell
                {...box}
                label={`${course.nameAr} دستان ${localDigits(String(d))}`}
                onActivate={() => onCell({ course: row, dastan: d }, qIndex)}
              />
            )}
          </g>
        );
      }))}
      {marks.filter((m) => m.course >= 0 && m.course < courses.length).map((mark, i) => {
        const centre = cellCentre(grid, mark.dastan, mark.course);
        return (
          <PlaceMark
            key={i} x={centre.x} y={centre.y} radius={14} colour={oudToneColours[mark.tone ?? 'target']}
            quarter={isQuarterStop(mark)} label={mark.label} outline="#f4ece2"
          />
        );
      })}
    </svg>
  );
}
