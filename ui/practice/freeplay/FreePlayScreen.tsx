// Free play: names whatever is played and shows where it lies on the instrument.
import { formatSignedCents, itemSeparator } from '../../model/arabicText';
import { type Instrument, instrumentById, playedCourses } from '../../model/instruments';
import { noteLabel } from '../../model/notes';
import { CourseDrawing } from '../../model/views/CourseDrawing';
import { InstrumentDrawing } from '../../model/views/InstrumentDrawing';
import { OudDrawing } from '../../model/views/OudDrawing';
import { hasCore } from '../audio/bridge';
import type { Settings } from '../store/progressStore';
import type { ScreenProps } from '../widgets/screenProps';
import { usePracticeTimeMeter } from '../audio/screenListeners';
import { PageHead } from '../widgets/PageHead';
import { useSettings } from '../widgets/useStore';
import { translate } from '../strings';
import { CentsNeedle } from '../widgets/CentsNeedle';
import { StartStopButton, UnavailableScreen } from '../widgets/ListeningParts';
import { useListening, useLiveFrame } from '../widgets/listening';
import { MirrorPanel } from '../../mirror/panel/MirrorPanel';
import { type FreePlayPlace, type FreePlayReading, freePlayReading } from './freePlayReading';
import './freePlay.css';

// Free play never records a take, so the mirror hears of no onsets.
const noOnsets = () => [];
const UNAVAILABLE_REASON_AR = 'العزف الحر يقرأ النغمة من الميكروفون، وأرقام الكشف لهذه الآلة ليست جاهزة.';

export function FreePlayScreen({ navigate }: ScreenProps) {
  const settings = useSettings();
  const instrument = instrumentById(settings.instrumentId);
  if (!instrument.support.freePlay) {
    return <UnavailableScreen title={translate('freeplay.title')} reason={UNAVAILABLE_REASON_AR} instrument={instrument} navigate={navigate} />;
  }
  return <FreePlay settings={settings} instrument={instrument} />;
}

function FreePlay({ settings, instrument }: { settings: Settings; instrument: Instrument }) {
  const { listening, toggle } = useListening(settings.inputDevice);
  usePracticeTimeMeter(listening);
  const frame = useLiveFrame(listening, settings.refA4);
  const reading = freePlayReading(frame?.f0, settings.refA4, instrument, settings.tuningId);
  return (
    <div className="screen freeplay">
      <PageHead title={translate('freeplay.title')} subtitle={translate('freeplay.prompt')} />
      {!hasCore() && <div className="notice warning">{`${translate('settings.audio')} — الاستماع متاح في تطبيق سطح المكتب`}</div>}
      <div className="stage">
        <div className="stage-main">
          <section className="card reading-card" data-card="reading">
            {reading ? <Reading reading={reading} /> : (
              <p className="muted silence">{translate(listening ? 'freeplay.silence' : 'exercise.micOff')}</p>
            )}
          </section>
          {/* Under the reading, so that it shows without scrolling when the screen opens. */}
          <StartStopButton listening={listening} onToggle={toggle} />
          {instrument.layout !== 'none' && (
            <section className="card board-card" data-card="board">
              <PlaceDrawing instrument={instrument} tuningId={settings.tuningId} place={reading?.place ?? null} />
            </section>
          )}
        </div>
        {settings.mirror && (
          <aside className="stage-side" data-slot="mirror" style={{ flexBasis: `${settings.mirrorSize * 100}%` }}>
            <MirrorPanel recording={false} getOnsets={noOnsets} />
          </aside>
        )}
      </div>
    </div>
  );
}

function Reading({ reading }: { reading: FreePlayReading }) {
  return (
    <>
      <div className="freeplay-note">{noteLabel(reading.note)}</div>
      <CentsNeedle cents={reading.cents} />
      <p className="reading-line">
        {`${formatSignedCents(reading.cents)}${itemSeparator}${translate('freeplay.register')}: ${reading.note.register}`}
      </p>
      {reading.place && <p className="place-text">{reading.place.text}</p>}
    </>
  );
}

function PlaceDrawing({ instrument, tuningId, place }: { instrument: Instrument; tuningId: string | null; place: FreePlayPlace | null }) {
  if (instrument.layout === 'dastan') {
    return <OudDrawing courses={playedCourses(instrument, tuningId)} marks={place && 'oud' in place ? [{ ...place.oud, tone: 'active' }] : []} />;
  }
  if (instrument.layout === 'position') {
    return <InstrumentDrawing instrument={instrument} marks={place && 'stop' in place ? [{ ...place.stop, tone: 'active' }] : []} />;
  }
  if (instrument.layout === 'course') {
    return <CourseDrawing instrument={instrument} marks={place && 'stop' in place ? [{ course: place.stop.course, tone: 'active' }] : []} />;
  }
  return null;
}
