// The fingerboard of the current instrument with the card's marks: the oud drawing for the ouds,
// the instrument drawing for the violin, nothing for instruments without a fingerboard.
import { fiveCourseOud, type Course, type Instrument } from '../../../model/instruments';
import { InstrumentDrawing } from '../../../model/views/InstrumentDrawing';
import { OudDrawing } from '../../../model/views/OudDrawing';
import type { FretboardCard, FretboardMark } from '../types';
import { Callouts } from './cardParts';

/** Marks on a course that is not on the drawing are left out rather than drawn on a wrong one. */
function placedMarks(marks: readonly FretboardMark[], courses: readonly Course[]) {
  return marks
    .map((m) => ({ course: courses.findIndex((c) => c.nameAr === m.course), step: m.dastan, label: m.labelAr }))
    .filter((m) => m.course >= 0);
}

function Board({ card, instrument }: { card: FretboardCard; instrument: Instrument }) {
  const marks = card.marks ?? [];
  if (instrument.layout === 'dastan') {
    const oudMarks = placedMarks(marks, fiveCourseOud).map((m) => ({ course: m.course, dastan: m.step, label: m.label, tone: 'target' as const }));
    return <OudDrawing courses={fiveCourseOud} highestDastan={card.maxDastan} showLabels={card.showLabels} marks={oudMarks} />;
  }
  if (instrument.layout === 'position') {
    const stopMarks = placedMarks(marks, instrument.courses).map((m) => ({ ...m, tone: 'target' as const }));
    return <InstrumentDrawing instrument={instrument} highestStep={card.maxDastan} showLabels={card.showLabels} marks={stopMarks} />;
  }
  return null;
}

export function FretboardCardView({ card, instrument }: { card: FretboardCard; instrument: Instrument }) {
  return (
    <div className="fretboard-card">
      <div className="board-frame"><Board card={card} instrument={instrument} /></div>
      <Callouts texts={card.calloutsAr} />
    </div>
  );
}

