// The oud fingering of an exercise: a disclosure with the next place to play and the board with
// one numbered mark per note, coloured as the notes are judged, and the closing line of places.
// Exports: FingeringPanel, FingeringLine.

import { useRef } from 'react';
import { itemSeparator } from '../../model/arabicText';
import { OudDrawing } from '../../model/views/OudDrawing';
import type { Grade } from '../grading/config';
import type { TargetNote } from '../grading/targets';
import { translate } from '../strings';
import { useGrowOnlyHeight } from '../widgets/useGrowOnlyHeight';
import { type FingeringPlace, type Phase, boardReach, fingeringTone } from './takeModel';

interface FingeringPanelProps {
  places: readonly (FingeringPlace | null)[];
  grades: readonly (Grade | null)[];
  targets: readonly TargetNote[];
  phase: Phase;
  /** The current target while tracking, else null. */
  cursor: number | null;
}

export function FingeringPanel({ places, grades, targets, phase, cursor }: FingeringPanelProps) {
  const marks = places.flatMap((place, i) => place
    ? [{ course: place.course, dastan: place.dastan, label: place.label, tone: fingeringTone(grades[i] ?? null, i === cursor, phase) }]
    : []);
  const next = cursor !== null ? places[cursor] : null;
  const nextAt = phase === 'listening' && next && cursor !== null && targets[cursor]
    ? translate('exercise.nextAt', { name: targets[cursor].nameAr, where: next.text })
    : null;
  const nextLine = useRef<HTMLParagraphElement>(null);
  useGrowOnlyHeight(nextLine, nextAt ?? '');
  return (
    <details className="card fingering" open>
      <summary>{translate('exercise.showFingering')}</summary>
      {nextAt && <p ref={nextLine} className="next-at">{nextAt}</p>}
      {/* It scrolls on a narrow window; focus lets the keyboard scroll it. */}
      <div className="board-frame" tabIndex={0}><OudDrawing highestDastan={boardReach(places)} marks={marks} /></div>
    </details>
  );
}

// Each entry is its own span, kept whole on one line.
export function FingeringLine({ places }: { places: readonly (FingeringPlace | null)[] }) {
  const entries = places.flatMap((place) => (place ? [`${place.label}: ${place.text}`] : []));
  return (
    <p className="fingering-line muted">
      {entries.map((entry, i) => (
        <span key={entry}>
          {i > 0 && <span className="separator">{itemSeparator}</span>}
          <span className="entry">{entry}</span>
        </span>
      ))}
    </p>
  );
}
