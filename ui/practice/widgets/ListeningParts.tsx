// Pieces shared by the screens that read the pitch live: the start/stop button, the notice shown
// without the Core, and the card that stands in for a screen the instrument does not support.
// Exports: StartStopButton, UnavailableScreen.

import type { Instrument } from '../../model/instruments';
import { PageHead } from './PageHead';
import { useListeningLoss } from './listening';
import type { Navigate } from './routes';
import { translate } from '../strings';
import './liveReading.css';

const MEASUREMENT_UNTESTED_AR =
  'أرقام الكشف لهذه الآلة لم تُقَس بعد على آلة حقيقية. حتى تُقاس، لا يعطيك التطبيق حكماً لا يستطيع الوثوق به.';

/** The start/stop button, and under it what the Core said when it lost the microphone. */
export function StartStopButton({ listening, onToggle }: { listening: boolean; onToggle: () => void }) {
  const lost = useListeningLoss();
  return (
    <>
      <button type="button" className={`start-stop${listening ? '' : ' primary'}`} aria-pressed={listening} onClick={onToggle}>
        {listening ? `■ ${translate('exercise.stop')}` : `🎙 ${translate('exercise.start')}`}
      </button>
      {lost && <div className="notice warning" role="alert" data-notice="device-lost">{lost}</div>}
    </>
  );
}

export function UnavailableScreen(props: { title: string; reason: string; instrument: Instrument; navigate: Navigate }) {
  const { title, reason, instrument, navigate } = props;
  return (
    <div className="screen unavailable">
      <PageHead title={title} />
      <section className="card" data-card="unavailable">
        <div className="notice warning">{`${title} غير متاح مع ${instrument.theNameAr} بعد.`}</div>
        <p>{reason}</p>
        {!instrument.audio.measured && <p className="muted">{MEASUREMENT_UNTESTED_AR}</p>}
        <button type="button" onClick={() => navigate({ name: 'settings' })}>اختر آلة أخرى</button>
      </section>
    </div>
  );
}
