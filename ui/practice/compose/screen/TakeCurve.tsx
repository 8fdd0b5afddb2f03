// Under a graded take's results: its pitch curve against the target notes, folded away until the
// student opens it, and drawing nothing while folded.
// Exports: TakeCurve.

import { useId, useMemo, useRef, useState } from 'react';
import type { NoteVerdict } from '../../grading/gradeTake';
import { translate } from '../../strings';
import { useRevealOnOpen } from '../../widgets/useRevealOnOpen';
import type { CurveFrame } from '../pitchCurve';
import { takeBands } from '../takeCurve';
import { PitchCurve } from './PitchCurve';
import './compose.css';

function OpenCurve({ frames, verdicts, refA4 }: { frames: readonly CurveFrame[]; verdicts: readonly NoteVerdict[]; refA4: number }) {
  const bands = useMemo(() => takeBands(verdicts), [verdicts]);
  return (
    <>
      <p className="muted">{translate('compose.takeCurve.why')}</p>
      <PitchCurve frames={frames} bands={bands} refA4={refA4} bandLabel={translate('compose.takeCurve.target')} hintKey="compose.takeCurve.hint" />
    </>
  );
}

export function TakeCurve(props: { frames: readonly CurveFrame[]; verdicts: readonly NoteVerdict[]; refA4: number }) {
  const [open, setOpen] = useState(false);
  const body = useId();
  const card = useRef<HTMLElement>(null);
  useRevealOnOpen(card, open);
  return (
    <section ref={card} className="card take-curve" data-card="takeCurve">
      <button type="button" className="ghost disclosure" aria-expanded={open} aria-controls={body} onClick={() => setOpen(!open)}>
        {`${open ? '▾' : '▸'} ${translate(open ? 'compose.takeCurve.hide' : 'compose.takeCurve.show')}`}
      </button>
      <div id={body}>{open && <OpenCurve {...props} />}</div>
    </section>
  );
}
