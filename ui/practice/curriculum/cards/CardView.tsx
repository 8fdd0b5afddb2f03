// One lesson card, drawn by its type.
import type { Instrument } from '../../../model/instruments';
import type { Card } from '../types';
import { FretboardCardView } from './FretboardCardView';
import { AccidentalsCardView, DurationsCardView, EasternNamesCardView, RegistersCardView } from './referenceCards';
import { StaffCardView } from './StaffCardView';
import { ConceptCardView, TableCardView, TreeCardView } from './textCards';

export function CardView({ card, instrument }: { card: Card; instrument: Instrument }) {
  switch (card.type) {
    case 'concept': return <ConceptCardView card={card} />;
    case 'staff': return <StaffCardView card={card} />;
    case 'fretboard': return <FretboardCardView card={card} instrument={instrument} />;
    case 'tree': return <TreeCardView card={card} />;
    case 'table': return <TableCardView card={card} />;
    case 'accidentals': return <AccidentalsCardView />;
    case 'durations': return <DurationsCardView />;
    case 'easternNames': return <EasternNamesCardView />;
    case 'registers': return <RegistersCardView />;
  }
}
