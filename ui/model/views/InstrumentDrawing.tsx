// The fingerboard of the current instrument: dastāns for the ouds, first-position fingers for
// the violin; nothing for instruments laid out otherwise.
// Exports: StopMark, InstrumentDrawingProps, InstrumentDrawing.

import type { ReactElement } from 'react';
import { localDigits } from '../arabicText';
import { arabicFontFamily } from '../font';
import { cellBox, cellCentre, courseLineWidth, headerTexts, instrumentGrid, positionBandSteps } from '../fingerboard';
import { type Instrument, type Stop, isQuarterStop } from '../instruments';
import { semitoneLabel } from '../notes';
import { type Tone, palette, toneColours } from './palette';
import { BoardCell, CellLabel, PlaceMark } from './boardParts';

export interface StopMark extends Stop {
  tone?: Tone;
  label?: string;
}

export interface InstrumentDrawingProps {
  instrument: Instrument;
  highestStep?: number;
  marks?: readonly StopMark[];
  showLabels?: boolean;
  onCell?: (stop: Stop, qIndex: number) => void;
  height?: number;
}

const nutColour = '#8d7b6a';
const stepColour = '#3a2f27';

export function InstrumentDrawing(props: InstrumentDrawingProps): ReactElement | null {
  const { instrument, highestStep = instrument.maxStep, marks = [], showLabels = false, onCell, height } = props;
  const layout = instrument.layout;
  if (layout !== 'dastan' && layout !== 'position') return null;
  const courses = instrument.courses;
  const grid = instrumentGrid(courses.length, highestStep, height);
  const boardBottom = grid.top + grid.rows * grid.rowHeight;
  const boardRight = grid.left + grid.columns * grid.columnWidth;
  const steps = Array.from({ length: grid.columns }, (_, s) => s);
  const bandRight = grid.left + (positionBandSteps(highestStep) + 1) * grid.columnWidth;
  return (
    <svg
      width={grid.width} height={grid.height} viewBox={`0 0 ${grid.width} ${grid.height}`}
      role={onCell ? 'group' : 'img'} aria-label={`لوحة أوتار ${instrument.theNameAr}`}
      direction="ltr" fontFamily={arabicFontFamily} className="instrument-drawing"
    >
      {layout === 'position' && (
        <g className="position-band">
          <rect x={grid.left} y={grid.top} width={bandRight - grid.left} height={boardBottom - grid.top} fill={palette.accent} opacity={0.08} rx={6} />
          <text x={(grid.left + bandRight) / 2} y={boardBottom + 24} textAnchor="middle" fontSize={12} fill={palette.muted}>
            {localDigits('الموضع الأول — الأصابع 1 إلى 4')}
          </text>
        </g>
      )}
      {headerTexts(grid.columns, layout).map((h) => (
        <text
          key={h.step} className="board-head" x={cellCentre(grid, h.step, 0).x} y={grid.top - 14} textAnchor="middle" fontSize={12}
          fill={palette.muted} opacity={h.dimmed ? 0.45 : 1}
        >
          {h.text}
        </text>
      ))}
      {courses.map((course, row) => {
        const { y } = cellCentre(grid, 0, row);
        return (
          <g key={course.index}>
            <text x={grid.left - 16} y={y + 5} textAnchor="end" fontSize={15} fill={palette.ink}>{course.nameAr}</text>
            <line x1={grid.left} y1={y} x2={boardRight} y2={y} stroke={palette.string} strokeWidth={courseLineWidth(grid, row, 0.4)} />
          </g>
        );
      })}
      {steps.map((s) => {
        const x = grid.left + (s + 1) * grid.columnWidth;
        const nut = s === 0;
        return (
          <line
            key={s} x1={x} y1={grid.top} x2={x} y2={boardBottom}
            stroke={nut ? nutColour : stepColour} strokeWidth={nut ? 3 : 1}
            strokeDasharray={!nut && layout === 'position' ? '2 5' : undefined}
          />
        );
      })}
      {courses.map((course, row) => steps.map((s) => {
        const qIndex = course.open + s * 2;
        const centre = cellCentre(grid, s, row);
        return (
          <g key={`${row}-${s}`}>
            {showLabels && s > 0 && (
              <CellLabel x={centre.x} y={centre.y - 8} text={semitoneLabel(qIndex)} colour={palette.muted} />
            )}
            {onCell && (
              <BoardCell
                {...cellBox(grid, s, row)}
                label={`${course.nameAr} ${instrument.stepNameAr} ${localDigits(String(s))}`}
                onActivate={() => onCell({ course: row, step: s }, qIndex)}
              />
            )}
          </g>
        );
      }))}
      {marks.filter((m) => m.course >= 0 && m.course < courses.length).map((mark, i) => {
        const centre = cellCentre(grid, mark.step, mark.course);
        return (
          <PlaceMark
            key={i} x={centre.x} y={centre.y} radius={15} colour={toneColours[mark.tone ?? 'target']}
            quarter={isQuarterStop(mark)} label={mark.label} outline={palette.ink}
          />
        );
      })}
    </svg>
  );
}
