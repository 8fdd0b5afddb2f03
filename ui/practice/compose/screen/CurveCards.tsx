// The cards that look behind the written melody: what smoothing did with the switch that turns it
// on or off, and the pitch curve of the take with the smoothing knobs.
// Exports: SmoothingCard, CurveCard.

import { useMemo, useRef } from 'react';
import { localDigits } from '../../../model/arabicText';
import { translate } from '../../strings';
import { Slider } from '../../widgets/Slider';
import { useRevealOnOpen } from '../../widgets/useRevealOnOpen';
import { smoothingLine } from '../composeModel';
import { noteAtTime, splitNote } from '../melodyEdit';
import type { CurveBand } from '../pitchCurve';
import { smoothingKnobs } from '../smoothing';
import { isSung, smoothingParamsFor } from '../transcribe';
import { PitchCurve } from './PitchCurve';
import type { Composer } from './useComposer';

export function SmoothingCard({ composer }: { composer: Composer }) {
  const { melody, take, source, settings } = composer;
  if (!melody || !take || !isSung(source)) return null;
  const line = smoothingLine(melody);
  return (
    <section className="card smoothing-card" data-card="smoothing">
      <h2>{translate('compose.smooth.title')}</h2>
      <p className="muted">{translate('compose.smooth.why')}</p>
      <button type="button" data-action="smoothing" className={settings.smoothHum ? 'primary' : undefined}
        aria-pressed={settings.smoothHum} onClick={composer.toggleSmoothing}>
        {translate(settings.smoothHum ? 'compose.smooth.on' : 'compose.smooth.off')}
      </button>
      {line && <p className="smoothing-line">{line}</p>}
      {melody.notes.some((n) => n.edited) && <p className="notice warning">{translate('compose.smooth.discards')}</p>}
    </section>
  );
}

function Knobs({ composer }: { composer: Composer }) {
  const params = smoothingParamsFor(composer.source, composer.changes);
  return (
    <div className="knobs">
      {smoothingKnobs.map(({ key, min, max, step }) => {
        const steps = Math.round((max - min) / step);
        const at = Math.round((params[key] - min) / step);
        return (
          <Slider key={key} name={key} min={0} max={steps} value={at}
            label={`${translate(`compose.curve.knob.${key}`)} ${localDigits(params[key].toFixed(2))}`}
            onChange={(index) => composer.setKnob({ ...composer.changes, [key]: Math.round((min + index * step) * 100) / 100 })} />
        );
      })}
      <button type="button" data-action="resetKnobs" onClick={() => composer.setKnob({})}>{translate('compose.curve.reset')}</button>
    </div>
  );
}

function Curve({ composer }: { composer: Composer }) {
  const { take, melody, source, settings, smoothedFrames: smoothed } = composer;
  const smoothOn = settings.smoothHum && isSung(source);
  const bands = useMemo<CurveBand[]>(() => (melody?.notes ?? []).flatMap((n, i) => (
    n.rest || n.tStart === undefined || n.tEnd === undefined ? [] : [{ tStart: n.tStart, tEnd: n.tEnd, qIndex: n.qIndex, selected: i === composer.selected }]
  )), [melody, composer.selected]);
  if (!take) return null;
  const cut = (t: number) => {
    if (!melody) return;
    const index = noteAtTime(melody, t);
    if (index === null) return;
    composer.edit((m) => splitNote(m, index, t));
    composer.selectAt(index);
  };
  return (
    <>
      <p className="muted">{translate('compose.curve.why')}</p>
      <PitchCurve frames={take.frames} smoothed={smoothed} bands={bands} refA4={settings.refA4}
        bandLabel={translate('compose.curve.written')} onPick={cut} />
      <p className="muted">{translate('compose.curve.cut')}</p>
      {smoothOn && <Knobs composer={composer} />}
    </>
  );
}

export function CurveCard({ composer }: { composer: Composer }) {
  const card = useRef<HTMLElement>(null);
  const open = composer.curveOpen;
  useRevealOnOpen(card, open);
  if (!composer.take) {
    return composer.editedId ? <p className="muted curve-no-take">{translate('compose.curve.noTake')}</p> : null;
  }
  return (
    <section ref={card} className="card curve-card" data-card="curve">
      <button type="button" className="ghost disclosure" aria-expanded={open} onClick={() => composer.setCurveOpen(!open)}>
        {`${open ? '▾' : '▸'} ${translate('compose.curve.title')}`}
      </button>
      {open && <Curve composer={composer} />}
    </section>
  );
}
