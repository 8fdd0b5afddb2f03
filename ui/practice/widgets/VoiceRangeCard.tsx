// The settings card that measures the singer's lowest and highest comfortable notes.
import { useEffect, useRef, useState } from 'react';
import { defaultSpelling, noteLabel } from '../../model/notes';
import { nearestStep } from '../../model/pitch';
import { hasCore, listen } from '../audio/bridge';
import { progressStore, type Settings } from '../store/progressStore';
import { useListening, useLiveFrame } from './listening';
import { heldNote, referenceDriftWarning, sampleOf, takeHeldNote } from './voiceRange';

const NO_CORE_AR = 'القياس يحتاج الميكروفون — متاح في تطبيق سطح المكتب';
const NOT_MEASURED_AR = 'لم يُقَس مداك بعد. تمارين الغناء ستعرض عليك القياس قبل أن تبدأ.';
const SING_LOW_AR = 'غنِّ أدنى نغمة مريحة، واحبسها';
const SING_HIGH_AR = 'الآن أعلى نغمة مريحة، واحبسها';

const labelOf = (qIndex: number) => noteLabel(defaultSpelling(qIndex));

export function VoiceRangeCard({ settings }: { settings: Settings }) {
  const { refA4, voiceRange } = settings;
  const { listening: measuring, setListening } = useListening(settings.inputDevice);
  const frame = useLiveFrame(measuring, refA4);
  const samples = useRef<number[]>([]);
  const startedAt = useRef(0);
  const [heldLow, setHeldLow] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!measuring) return;
    return listen('audio://pitch-frame', (f) => {
      const sample = sampleOf(f, refA4);
      if (sample !== null) samples.current.push(sample);
    });
  }, [measuring, refA4]);

  const start = () => {
    samples.current = [];
    startedAt.current = Date.now();
    setError(null);
    setListening(true);
  };

  const end = () => {
    setListening(false);
    const held = heldNote(samples.current, (Date.now() - startedAt.current) / 1000);
    if ('error' in held) {
      setError(held.error);
      return;
    }
    const step = takeHeldNote(heldLow, held.note, refA4);
    setHeldLow(step.heldLow);
    setError(step.error ?? null);
    if (step.range) progressStore.updateSettings({ voiceRange: step.range });
  };

  const live = frame?.f0 ? labelOf(nearestStep(frame.f0, refA4).qIndex) : '…';
  const drift = referenceDriftWarning(voiceRange, refA4);
  return (
    <section className="card" data-card="voiceRange">
      <h2>اعرف طبقتك</h2>
      <p className="muted">يقيس التطبيق أدنى وأعلى نغمة مريحة لك، ثم ينقل التمارين إلى طبقتك.</p>
      {!hasCore() && <div className="notice warning">{NO_CORE_AR}</div>}
      {voiceRange ? (
        <p className="voice-range">
          ✓ مداك المقيس: من <strong>{labelOf(voiceRange.low)}</strong> إلى <strong>{labelOf(voiceRange.high)}</strong>
        </p>
      ) : <p>{NOT_MEASURED_AR}</p>}
      {drift && <div className="notice warning">{drift}</div>}
      {measuring && (
        <div className="notice warning" data-measuring>
          <div>{heldLow === null ? SING_LOW_AR : SING_HIGH_AR}</div>
          <strong className="live-note">{live}</strong>
        </div>
      )}
      {error && <div className="notice warning" role="alert">{error}</div>}
      {measuring
        ? <button type="button" className="primary" onClick={end}>حسناً، سجّل هذه النغمة</button>
        : <button type="button" onClick={start}>{voiceRange ? 'أعد القياس' : 'ابدأ القياس'}</button>}
    </section>
  );
}
