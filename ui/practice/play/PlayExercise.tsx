// The screen of a play exercise: runs a take (microphone, metronome with count-in, or a simulated
// demonstration), follows it live on the staff and the fingering, grades the capture when it
// ends, shows the result and keeps the attempt when the take deserves a score.
// Exports: PlayExerciseProps, PlayExercise.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { notesOf } from '../../model/catalogues';
import { instrumentById } from '../../model/instruments';
import { StaffView } from '../../model/views/StaffView';
import { hasCore, listen, simulateNotes, startListening, startMetronome, stopListening, stopMetronome } from '../bridge';
import { playSequence } from '../curriculum/cards/playback';
import type { PlayExercise as PlayExerciseRecord } from '../curriculum/types';
import { type BestOfResult, gradeBestTry } from '../grading/bestTry';
import { exerciseGradingConfig } from '../grading/config';
import { segmentTake } from '../grading/segmenter';
import { targetsOf } from '../grading/targets';
import { type Attempt, progressStore } from '../progressStore';
import { useCaptureRecorder, usePracticeTimeMeter } from '../screenListeners';
import { useSettings } from '../shell/useStore';
import { translate } from '../strings';
import { recordTake, usageLogRunning } from '../usageLog';
import { FingeringLine, FingeringPanel } from './FingeringPanel';
import { LivePanel } from './LivePanel';
import { ResultsCard, UnmeasuredCard } from './ResultsCard';
import {
  type LiveProgress, type Phase, attemptRecord, demonstrationOptions, fingeringPlaces, mayStoreAttempt, staffGrades, takeRecord,
} from './takeModel';
import './play.css';

export interface PlayExerciseProps {
  exercise: PlayExerciseRecord;
  /** Receives the score of every take that is not free play (rooms rank these). */
  onScored?: (score: number) => void;
}

const AUTO_FINISH_MS = 1600;
const SIMULATOR_REF_A4 = 440;
const BEATS_PER_BAR = 4;
const COUNT_IN_BARS = 2;
const NO_CORE_NOTICE_AR = 'الاستماع الحقيقي إلى العود يعمل في تطبيق سطح المكتب. هنا يمكنك تجربة مسار التقييم كاملاً بعزف محاكى.';
// Audio commands report their trouble through the status event; the screen has nothing to add.
const ignore = () => undefined;

/** What one take has switched on, so that finishing or leaving switches exactly that off. */
interface TakeHandles {
  finishing: boolean;
  microphone: boolean;
  metronome: boolean;
  t0: number | null;
  cancelDemo: (() => void) | null;
}

const idleHandles = (): TakeHandles => ({ finishing: false, microphone: false, metronome: false, t0: null, cancelDemo: null });

function releaseTake(handles: TakeHandles): void {
  handles.cancelDemo?.();
  handles.cancelDemo = null;
  if (handles.microphone) stopListening().catch(ignore);
  if (handles.metronome) stopMetronome().catch(ignore);
  handles.microphone = false;
  handles.metronome = false;
}

export function PlayExercise({ exercise, onScored }: PlayExerciseProps) {
  const settings = useSettings();
  const instrument = instrumentById(settings.instrumentId);
  const [demonstrating, setDemonstrating] = useState(false);
  // The simulator sounds its notes under 440 Hz whatever the setting, so a demonstration is
  // heard under 440 Hz too.
  const refA4 = demonstrating ? SIMULATOR_REF_A4 : settings.refA4;
  const notes = useMemo(() => notesOf(exercise), [exercise]);
  const liveTargets = useMemo(() => targetsOf(exercise), [exercise]);
  const config = useMemo(() => exerciseGradingConfig(instrument, exercise), [instrument, exercise]);
  const places = useMemo(() => fingeringPlaces(exercise.fingering ?? []), [exercise]);
  const showFingering = instrument.layout === 'dastan' && (exercise.fingering?.length ?? 0) > 0;
  const timed = exercise.metronome !== undefined;
  const measured = instrument.audio.measured;

  const recorder = useCaptureRecorder();
  const [phase, setPhase] = useState<Phase>('idle');
  const [best, setBest] = useState<BestOfResult | null>(null);
  const [progress, setProgress] = useState<LiveProgress | null>(null);
  const [waitingAttempt, setWaitingAttempt] = useState<Omit<Attempt, 'id'> | null>(null);
  const [countedAnyway, setCountedAnyway] = useState(false);
  const [run, setRun] = useState(0);
  const [heardNothing, setHeardNothing] = useState(false);
  const handles = useRef<TakeHandles>(idleHandles());
  const phaseNow = useRef(phase);
  phaseNow.current = phase;
  const active = phase === 'countIn' || phase === 'listening';
  usePracticeTimeMeter(active);

  useEffect(() => () => releaseTake(handles.current), []);

  // The first tick of a take fixes its time origin; the first beat after the count-in opens it.
  // Ticks of a metronome the take did not start (the tools dock's) say nothing about its beats.
  useEffect(() => listen('audio://metronome-tick', (tick) => {
    if (!handles.current.metronome || (phaseNow.current !== 'countIn' && phaseNow.current !== 'listening')) return;
    if (handles.current.t0 === null) handles.current.t0 = tick.t;
    if (!tick.countIn && phaseNow.current === 'countIn') {
      setPhase('listening');
      setRun((n) => n + 1);
    }
  }), []);

  const finish = () => {
    const take = handles.current;
    if (take.finishing || (phaseNow.current !== 'countIn' && phaseNow.current !== 'listening')) return;
    take.finishing = true;
    releaseTake(take);
    const { frames, onsets } = recorder.endCapture();
    const played = segmentTake(frames, onsets, config, refA4);
    setPhase('graded');
    if (played.length === 0) {
      setHeardNothing(true);
      return;
    }
    const targets = targetsOf(exercise, take.t0 ?? 0);
    const outcome = gradeBestTry(played, targets, config, exercise.titleAr, timed);
    const gradedAt = new Date();
    setBest(outcome);
    if (!outcome.freePlay) onScored?.(outcome.result.score);
    const record = attemptRecord(exercise.id, outcome, gradedAt);
    if (mayStoreAttempt(measured, outcome.freePlay, false)) progressStore.addAttempt(record);
    else if (measured) setWaitingAttempt(record);
    if (usageLogRunning()) {
      recordTake(takeRecord({
        exerciseId: exercise.id, gradedAt, timed, instrumentId: instrument.id, config, audioProfile: instrument.audio,
        refA4, latencyMs: settings.latencyMs, targets, frames, onsets, best: outcome,
      }));
    }
  };
  const finishNow = useRef(finish);
  finishNow.current = finish;

  // Finished by itself once the tracker has said "done" for a moment without new progress.
  useEffect(() => {
    if (phase !== 'listening' || progress?.status !== 'done') return;
    const timer = setTimeout(() => finishNow.current(), AUTO_FINISH_MS);
    return () => clearTimeout(timer);
  }, [phase, progress]);

  const beginTake = () => {
    releaseTake(handles.current);
    handles.current = idleHandles();
    setBest(null);
    setProgress(null);
    setWaitingAttempt(null);
    setCountedAnyway(false);
    setHeardNothing(false);
    recorder.clear();
    recorder.startCapture();
    setRun((n) => n + 1);
    setDemonstrating(false);
  };

  const start = () => {
    beginTake();
    handles.current.microphone = true;
    startListening(settings.inputDevice).catch(ignore);
    if (exercise.metronome) {
      handles.current.metronome = true;
      startMetronome(exercise.metronome.bpm, BEATS_PER_BAR, COUNT_IN_BARS).catch(ignore);
      setPhase('countIn');
    } else {
      setPhase('listening');
    }
  };

  const demonstrate = (withMistakes: boolean) => {
    beginTake();
    setDemonstrating(true);
    setPhase('listening');
    const { notes: indices, ...options } = demonstrationOptions(exercise, liveTargets, withMistakes);
    handles.current.cancelDemo = simulateNotes(indices, { ...options, onDone: () => finishNow.current() });
  };

  const countItAnyway = () => {
    setCountedAnyway(true);
    if (waitingAttempt && mayStoreAttempt(measured, true, true)) progressStore.addAttempt(waitingAttempt);
    setWaitingAttempt(null);
  };

  const onProgress = useCallback((next: LiveProgress) => setProgress(next), []);
  const grades = staffGrades(notes.length, best?.result.verdicts ?? null, active ? progress?.marks ?? null : null);
  const cursor = phase === 'listening' && progress && progress.cursor < notes.length ? progress.cursor : null;

  return (
    <div className="play-exercise" data-phase={phase}>
      {exercise.promptAr && <p className="muted prompt">{exercise.promptAr}</p>}
      <div className="play-stage">
        <div className="stage-main">
          <section className="card staff-card">
            <StaffView notes={notes} showNoteNames showDegrees verdicts={grades} activeIndex={cursor} />
          </section>
          {showFingering && <FingeringPanel places={places} grades={grades} targets={liveTargets} phase={phase} cursor={cursor} />}
        </div>
        {phase !== 'graded' && (
          <aside className="stage-side">
            {phase === 'idle' ? (
              <section className="card live-panel" data-live="idle"><p className="muted">{translate('exercise.micOff')}</p></section>
            ) : (
              <LivePanel
                targets={liveTargets} config={config} refA4={refA4} title={exercise.titleAr} timed={timed}
                phase={phase} run={run} showBeats={timed} onProgress={onProgress}
              />
            )}
          </aside>
        )}
      </div>

      {heardNothing && <div className="notice warning" role="status">{translate('attempt.heardNothing')}</div>}
      {best?.freePlay && (
        <div className="notice warning free-play" role="status">
          <p>{translate('attempt.freePlay')}</p>
          {!countedAnyway && <button type="button" onClick={countItAnyway}>{translate('attempt.countItAnyway')}</button>}
        </div>
      )}
      {best && (measured ? <ResultsCard best={best} /> : <UnmeasuredCard instrument={instrument} />)}

      <div className="row wrap play-buttons">
        {active ? (
          <button type="button" className="start-stop" onClick={() => finishNow.current()}>{`■ ${translate('exercise.stop')}`}</button>
        ) : (
          <button type="button" className="start-stop primary" onClick={start}>
            {`🎙 ${translate(best || heardNothing ? 'exercise.retry' : 'exercise.start')}`}
          </button>
        )}
        <button type="button" onClick={() => playSequence(notes.map((n) => n.qIndex))}>{`▶ ${translate('lesson.listen')}`}</button>
        {!hasCore() && !active && (
          <>
            <button type="button" data-demo="clean" onClick={() => demonstrate(false)}>جرّب بدون عود — عزف نظيف</button>
            <button type="button" data-demo="mistakes" onClick={() => demonstrate(true)}>جرّب بأخطاء</button>
          </>
        )}
      </div>
      {!hasCore() && !active && <p className="notice no-core muted">{NO_CORE_NOTICE_AR}</p>}
      {showFingering && <FingeringLine places={places} />}
    </div>
  );
}
