// The tuner: an open string against its nominal note, or the nearest quarter tone.
import { useState } from 'react';
import { formatSignedCents, itemSeparator } from '../../model/arabicText';
import { instrumentById, playedCourses } from '../../model/instruments';
import { type SpelledNote, noteLabel, parseNote } from '../../model/notes';
import { hasCore, playTone } from '../audio/bridge';
import type { Settings } from '../store/progressStore';
import type { ScreenProps } from '../widgets/screenProps';
import { PageHead } from '../widgets/PageHead';
import { useSettings } from '../widgets/useStore';
import { translate } from '../strings';
import { CentsNeedle } from '../widgets/CentsNeedle';
import { StartStopButton, UnavailableScreen } from '../widgets/ListeningParts';
import { useListening, useLiveFrame } from '../widgets/listening';
import { courseFrequencyText, frequencyText, sikahButtonName, sikahTrainingNotes, tunerReading } from './tunerReading';

const NO_CORE_AR = 'الدوزان يحتاج الميكروفون — متاح في تطبيق سطح المكتب';
const VOICE_REASON_AR = 'الدوزان يحتاج أوتاراً مفتوحة، والصوت لا يُدوزَن — يُدرَّب.';
const UNKNOWN_STRINGS_REASON_AR = 'الدوزان يحتاج أوتاراً معلومة الترددات.';

const ignore = () => undefined;

export function TunerScreen({ navigate }: ScreenProps) {
  const settings = useSettings();
  const instrument = instrumentById(settings.instrumentId);
  if (!instrument.support.tuner) {
    const reason = instrument.layout === 'none' ? VOICE_REASON_AR : UNKNOWN_STRINGS_REASON_AR;
    return <UnavailableScreen title={translate('tuner.title')} reason={reason} instrument={instrument} navigate={navigate} />;
  }
  return <Tuner settings={settings} />;
}

function Tuner({ settings }: { settings: Settings }) {
  const courses = playedCourses(instrumentById(settings.instrumentId), settings.tuningId);
  const [chosen, setChosen] = useState<number | null>(null);
  const course = chosen === null ? null : courses[chosen] ?? null;
  const { listening, toggle } = useListening(settings.inputDevice);
  const frame = useLiveFrame(listening, settings.refA4);
  const reading = tunerReading(frame?.f0, course, settings.refA4);
  const f0 = frame?.f0;
  return (
    <div className="screen tuner">
      <PageHead title={translate('tuner.title')} subtitle={translate('tuner.prompt')} />
      {!hasCore() && <div className="notice warning">{NO_CORE_AR}</div>}
      <section className="card reading-card" data-card="reading">
        <NoteHeading note={reading.note} />
        <CentsNeedle cents={reading.cents} />
        <p className="reading-line">
          {reading.cents === null ? translate(reading.status) : `${formatSignedCents(reading.cents)}${itemSeparator}${translate(reading.status)}`}
        </p>
        {f0 != null && f0 > 0 && (
          <p className="small muted frequency" dir="rtl">
            {frequencyText(f0, settings.digits)}{reading.note && ` — ${noteLabel(reading.note)}`}
          </p>
        )}
      </section>
      {/* Under the reading, so that it shows without scrolling when the screen opens. */}
      <StartStopButton listening={listening} onToggle={toggle} />
      <section className="card" data-card="strings">
        <h2>{translate('tuner.preset')}</h2>
        <p className="muted">اختر وتراً ليُقاس عليه، أو اتركها للكشف التلقائي</p>
        <div className="course-buttons">
          <button type="button" className="choice" aria-pressed={course === null} onClick={() => setChosen(null)}>
            <strong>تلقائي</strong>
          </button>
          {courses.map((c, i) => (
            <button
              type="button" key={c.index} className="choice" data-course={i} aria-pressed={course === c}
              onClick={() => setChosen(i)} onDoubleClick={() => playTone(c.open, 900).catch(ignore)}
            >
              <strong>{c.nameAr}</strong> <small>{courseFrequencyText(c, settings.refA4)}</small>
            </button>
          ))}
        </div>
        {course && (
          <button type="button" onClick={() => playTone(course.open, 1200).catch(ignore)}>
            {`🔊 ${translate('tuner.playReference')}`}
          </button>
        )}
      </section>
      <SikahCard />
    </div>
  );
}

function NoteHeading({ note }: { note: SpelledNote | null }) {
  return (
    <div className="reading-note">
      <span className="note-big">{note ? note.solfege : '—'}</span>
      {note && note.accidental.id !== 'natural' && <span className="note-glyph">{` ${note.accidental.glyph}`}</span>}
      {note?.arabicName && <div className="eastern-name">{note.arabicName}</div>}
    </div>
  );
}

function SikahCard() {
  return (
    <section className="card" data-card="sikah">
      <h2>تدريب: أسمعني سيكاه</h2>
      <p className="muted">اضغط لتسمعها، ثم اعزفها — سيكاه بين مي ومي بيمول</p>
      <div className="row wrap">
        {sikahTrainingNotes.map((text) => {
          const note = parseNote(text);
          return (
            <button type="button" key={text} className="choice" onClick={() => playTone(note.qIndex, 1000).catch(ignore)}>
              <strong>{sikahButtonName(note)}</strong> <small dir="ltr">{note.latin}</small>
            </button>
          );
        })}
      </div>
    </section>
  );
}
