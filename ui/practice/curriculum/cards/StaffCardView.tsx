// A staff of the card's notes, with the maqam's ajnas bracketed when asked, a caption, a
// listen button and the callouts. Notes that cannot be built leave a warning in this card only.
import { useEffect, useMemo, useRef } from 'react';
import { notesOf, sourceBrackets, type Bracket } from '../../../model/catalogues';
import type { SpelledNote } from '../../../model/notes';
import { StaffView } from '../../../model/views/StaffView';
import { translate } from '../../strings';
import type { StaffCard } from '../types';
import { Callouts } from './cardParts';
import { playSequence } from './playback';

type Built = { notes: SpelledNote[]; brackets?: Bracket[] } | { error: string };

function build(card: StaffCard): Built {
  try {
    const notes = notesOf(card);
    const brackets = card.showJinsBrackets ? sourceBrackets(card) : undefined;
    return { notes, brackets };
  } catch (error) {
    return { error: error instanceof Error ? error.message : String(error) };
  }
}

export function StaffCardView({ card }: { card: StaffCard }) {
  const built = useMemo(() => build(card), [card]);
  const cancel = useRef<() => void>(undefined);
  useEffect(() => () => cancel.current?.(), []);

  if ('error' in built) return <div className="notice warning" role="alert">{built.error}</div>;

  const listen = () => {
    cancel.current?.();
    cancel.current = playSequence(built.notes.map((n) => n.qIndex));
  };
  return (
    <div className="staff-card">
      <StaffView
        notes={built.notes}
        brackets={built.brackets}
        showNoteNames={card.showNoteNames}
        showEasternNames={card.showEasternNames}
        showDegrees={card.showDegrees}
        showIntervalArcs={card.showIntervalArcs}
        doubleBar={card.doubleBar}
        caption={card.captionAr}
      />
      <div className="row staff-caption-row">
        {card.captionAr && <p className="muted staff-caption">{card.captionAr}</p>}
        <button type="button" className="listen" onClick={listen}>{'▶ ' + translate('lesson.listen')}</button>
      </div>
      <Callouts texts={card.calloutsAr} />
    </div>
  );
}
