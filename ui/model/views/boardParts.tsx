// Pieces shared by the fingerboard drawings: a clickable cell and a place mark.
// Exports: BoardCell, PlaceMark, activateOnKey.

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
