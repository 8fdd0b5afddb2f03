// Pieces shared by the fingerboard drawings: a clickable cell and a place mark.
// Exports: BoardCell, PlaceMark, CellLabel, activateOnKey.

import type { KeyboardEvent, ReactElement } from 'react';
import { arabicFontFamily } from '../font';

/** Enter and Space act like a click, as on a real button. */
export function activateOnKey(action: () => void) {
  return (event: KeyboardEvent) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      action();
    }
  };
}

export function BoardCell(props: {
  x: number; y: number; width: number; height: number; label: string; onActivate: () => void;
}): ReactElement {
  const { x, y, width, height, label, onActivate } = props;
  return (
    <rect
      x={x} y={y} width={width} height={height}
      fill="transparent"
      role="button"
      tabIndex={0}
      aria-label={label}
      style={{ cursor: 'pointer' }}
      onClick={onActivate}
      onKeyDown={activateOnKey(onActivate)}
    />
  );
}

// At the cells' 11.5 px the flat was a speck after the name, and "ري♭" read as "ريا".
const accidentalScale = '1.45em';

/** A cell's note names ("دو# / ري♭") with their accidentals drawn large enough to read. */
export function CellLabel({ x, y, text, colour }: { x: number; y: number; text: string; colour: string }): ReactElement {
  return (
    <text x={x} y={y} textAnchor="middle" direction="rtl" fontSize={11.5} fill={colour} className="cell-label">
      {text.split(/([#\u266D])/).map((part, i) => (
        part === '#' || part === '\u266D' ? <tspan key={i} fontSize={accidentalScale} className="cell-accidental">{part}</tspan> : part
      ))}
    </text>
  );
}

export function PlaceMark(props: {
  x: number; y: number; radius: number; colour: string; quarter: boolean; label?: string; outline: string;
}): ReactElement {
  const { x, y, radius, colour, quarter, label, outline } = props;
  return (
    <g className="place-mark" pointerEvents="none">
      <circle cx={x} cy={y} r={radius} fill={colour} />
      {quarter && <circle cx={x} cy={y} r={radius} fill="none" stroke={outline} strokeWidth={1.5} strokeDasharray="3 3" />}
      {label && (
        <text x={x} y={y + 4.5} textAnchor="middle" fontSize={13} fontWeight="bold" fill="#241a08" fontFamily={arabicFontFamily}>
          {label}
        </text>
      )}
    </g>
  );
}
