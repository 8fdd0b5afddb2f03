// One take of a play exercise from start to grade: the microphone or a simulated demonstration,
// the metronome's count-in and time origin, the capture, the automatic finish, grading with
// best-of, and the attempt kept only when the take deserves a score.
// Exports: PlayTake, usePlayTake.

import { useEffect, useMemo, useRef, useState } from 'react';
import { instrumentById, type Instrument } from '../../model/instruments';
import { listen, simulateNotes, startListening, startMetronome, stopListening, stopMetronome } from '../audio/bridge';
import type { PlayExercise } from '../curriculum/types';
import { type GradingConfig, exerciseGradingConfig } from '../grading/config';
import { segmentTake } from '../grading/segmenter';
import { type TakeTiming, type TimedBestOf, gradeTimedTake, noteTick, startTiming } from '../grading/takeTiming';
import { type TargetNote, targetsOf } from '../grading/targets';
import type { Onset, PitchFrame } from '../audio/audioEvents';
import { type Attempt, progressStore } from '../store/progressStore';
import { useCaptureRecorder, usePracticeTimeMeter } from '../audio/screenListeners';
import { useSettings } from '../widgets/useStore';
import { recordTake, usageLogRunning } from '../store/usageLog';
import type { ReplayFrame } from '../../mirror/zoom/replay';
import type { MirrorNotes } from '../../mirror/notes/takeNotes';
import { gradedEvent, telemetry } from '../../community/telemetryChannel';
import { takeRecord as contributionRecord } from '../../community/takeRecord';
import type { TakeRecord } from '../../community/telemetry';
import type { GradeResult } from '../grading/gradeTake';
import { type LiveProgress, type Phase, attemptRecord, demonstrationOptions, mayStoreAttempt, mirrorAllowsStoring, takeRecord } from './takeModel';

const AUTO_FINISH_MS = 1600;
// The simulator sounds its notes under 440 Hz whatever the setting, so a demonstration is heard
// under 440 Hz too.
const SIMULATOR_REF_A4 = 440;
const BEATS_PER_BAR = 4;
const COUNT_IN_BARS = 2;
// Audio commands report their trouble through the status event; the screen has nothing to add.
const ignore = () => undefined;

/** What one take has switched on, so that finishing or leaving switches exactly that off. */
interface TakeHandles {
  finishing: boolean;
  microphone: boolean;
  metronome: boolean;
  timing: TakeTiming;
  cancelDemo: (() => void) | null;
}

const idleHandles = (): TakeHandles => ({ finishing: false, microphone: false, metronome: false, timing: startTiming(), cancelDemo: null });

function releaseTake(handles: TakeHandles): void {
  handles.cancelDemo?.();
  handles.cancelDemo = null;
  if (handles.microphone) stopListening().catch(ignore);
  if (handles.metronome) stopMetronome().catch(ignore);
  handles.microphone = false;
  handles.metronome = false;
}

export interface PlayTake {
  instrument: Instrument;
  config: GradingConfig;
  liveTargets: readonly TargetNote[];
  refA4: number;
  timed: boolean;
  phase: Phase;
  /** Changes whenever the live tracker must start afresh. */
  run: number;
  best: TimedBestOf | null;
  progress: LiveProgress | null;
  heardNothing: boolean;
  countedAnyway: boolean;
  start: () => void;
  demonstrate: (withMistakes: boolean) => void;
  finish: () => void;
  countItAnyway: () => void;
  onProgress: (progress: LiveProgress) => void;
  /**
   * What the camera mirror asks of the take (the onsets heard so far, the result once recording
   * stops), where its notes arrive, and where it says that it sees playing but nothing is heard.
   */
  getOnsets: () => readonly Onset[];
  getResult: () => GradeResult | null;
  onMirrorNotes: (notes: MirrorNotes, film: readonly ReplayFrame<Blob>[]) => void;
  onMirrorDeafness: () => void;
  /** The mirror raised its live deafness alarm during this take. */
  mirrorDeaf: boolean;
  /** The mirror's notes on the last take, and the film of the last filmed take. */
  mirrorNotes: MirrorNotes | null;
  mirrorFilm: readonly ReplayFrame<Blob>[];
  /** The frames of the last graded take, for drawing its curve. */
  frames: readonly PitchFrame[];
  /** The last graded take's measurements as the student may contribute them; none before grading. */
  contribution: () => TakeRecord | undefined;
}

interface GradedTake {
  frames: readonly PitchFrame[];
  onsets: readonly Onset[];
  result: GradeResult | null;
  gradedAt: Date;
}

const notGraded: GradedTake = { frames: [], onsets: [], result: null, gradedAt: new Date(0) };

interface GradeInputs {
  exercise: PlayExercise;
  instrument: Instrument;
  config: GradingConfig;
  refA4: number;
  latencyMs: number;
  timed: boolean;
}

interface GradedCapture {
  best: TimedBestOf;
  /** The development usage log's record of the take, when the log runs. */
  logged: Record<string, unknown> | null;
}

/** A graded take watched by the mirror: its attempt and its usage-log record wait for the mirror's notes. */
interface HeldForMirror {
  attempt: Omit<Attempt, 'id'> | null;
  logged: Record<string, unknown> | null;
}

/** Grades a capture; null when nothing was played. */
function gradeCapture(inputs: GradeInputs, frames: PitchFrame[], onsets: Onset[], timing: TakeTiming): GradedCapture | null {
  const { exercise, instrument, config, refA4, latencyMs, timed } = inputs;
  const played = segmentTake(frames, onsets, config, refA4);
  if (played.length === 0) return null;
  const targets = targetsOf(exercise, timing.t0 ?? 0);
  const best = gradeTimedTake(played, targets, config, exercise.titleAr, timed, timing);
  const logged = usageLogRunning()
    ? takeRecord({
      exerciseId: exercise.id, gradedAt: new Date(), timed, instrumentId: instrument.id, config,
      audioProfile: instrument.audio, refA4, latencyMs, targets, frames, onsets, best,
    })
    : null;
  return { best, logged };
}

export function usePlayTake(exercise: PlayExercise, onScored?: (score: number) => void): PlayTake {
  const settings = useSettings();
  const instrument = instrumentById(settings.instrumentId);
  const [demonstrating, setDemonstrating] = useState(false);
  const refA4 = demonstrating ? SIMULATOR_REF_A4 : settings.refA4;
  const liveTargets = useMemo(() => targetsOf(exercise), [exercise]);
  const config = useMemo(() => exerciseGradingConfig(instrument, exercise), [instrument, exercise]);
  const timed = exercise.metronome !== undefined;
  const measured = instrument.audio.measured;

  const recorder = useCaptureRecorder();
  const [phase, setPhase] = useState<Phase>('idle');
  const [best, setBest] = useState<TimedBestOf | null>(null);
  const [progress, setProgress] = useState<LiveProgress | null>(null);
  const [waitingAttempt, setWaitingAttempt] = useState<Omit<Attempt, 'id'> | null>(null);
  const [countedAnyway, setCountedAnyway] = useState(false);
  const [run, setRun] = useState(0);
  const [heardNothing, setHeardNothing] = useState(false);
  const handles = useRef<TakeHandles>(idleHandles());
  // The graded take as the mirror reads it, and what waits for the mirror's notes.
  const graded = useRef<GradedTake>(notGraded);
  const heldForMirror = useRef<HeldForMirror | null>(null);
  const [mirrorNotes, setMirrorNotes] = useState<MirrorNotes | null>(null);
  const [mirrorFilm, setMirrorFilm] = useState<readonly ReplayFrame<Blob>[]>([]);
  const [mirrorDeaf, setMirrorDeaf] = useState(false);
  const mirrorOn = settings.mirror;
  const phaseNow = useRef(phase);
  phaseNow.current = phase;
  const running = () => phaseNow.current === 'countIn' || phaseNow.current === 'listening';
  usePracticeTimeMeter(phase === 'countIn' || phase === 'listening');

  // A take whose findings never came is still logged, without them; its attempt is not stored.
  const dropHeld = () => {
    const logged = heldForMirror.current?.logged;
    if (logged) recordTake(logged);
    heldForMirror.current = null;
  };
  useEffect(() => () => {
    releaseTake(handles.current);
    dropHeld();
  }, []);

  // The first tick of a take fixes its time origin; the first beat after the count-in opens it.
  // Ticks of a metronome the take did not start (the tools dock's) say nothing about its beats.
  useEffect(() => listen('audio://metronome-tick', (tick) => {
    if (!handles.current.metronome || !running()) return;
    handles.current.timing = noteTick(handles.current.timing, tick);
    if (!tick.countIn && phaseNow.current === 'countIn') {
      setPhase('listening');
      setRun((n) => n + 1);
    }
  }), []);

  const finish = () => {
    const take = handles.current;
    if (take.finishing || !running()) return;
    take.finishing = true;
    releaseTake(take);
    const { frames, onsets } = recorder.endCapture();
    const inputs = { exercise, instrument, config, refA4, latencyMs: settings.latencyMs, timed };
    const gradedCapture = gradeCapture(inputs, frames, onsets, take.timing);
    graded.current = { frames, onsets, result: gradedCapture?.best.result ?? null, gradedAt: new Date() };
    setPhase('graded');
    setHeardNothing(gradedCapture === null);
    setBest(gradedCapture?.best ?? null);
    if (!gradedCapture) return;
    const { best: outcome, logged } = gradedCapture;
    telemetry.reportEvent(gradedEvent(instrument.id, exercise.id, outcome.result.score));
    if (!outcome.freePlay) onScored?.(outcome.result.score);
    const record = attemptRecord(exercise.id, outcome, new Date());
    const storable = mayStoreAttempt(measured, outcome.freePlay, false);
    if (mirrorOn) {
      heldForMirror.current = { attempt: storable ? record : null, logged };
    } else {
      if (storable) progressStore.addAttempt(record);
      if (logged) recordTake(logged);
    }
    if (!storable && measured) setWaitingAttempt(record);
  };
  const finishNow = useRef(finish);
  finishNow.current = finish;

  // Finished by itself once the tracker has said "done" for a moment without new progress.
  useEffect(() => {
    if (phase !== 'listening' || progress?.status !== 'done') return;
    const timer = setTimeout(() => finishNow.current(), AUTO_FINISH_MS);
    return () => clearTimeout(timer);
  }, [phase, progress]);

  const beginTake = (demonstration: boolean) => {
    releaseTake(handles.current);
    handles.current = idleHandles();
    setBest(null);
    setProgress(null);
    setWaitingAttempt(null);
    setCountedAnyway(false);
    setHeardNothing(false);
    setMirrorNotes(null);
    setMirrorDeaf(false);
    dropHeld();
    graded.current = notGraded;
    setDemonstrating(demonstration);
    recorder.clear();
    recorder.startCapture();
    setRun((n) => n + 1);
  };

  const start = () => {
    beginTake(false);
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
    beginTake(true);
    setPhase('listening');
    const { notes, ...options } = demonstrationOptions(exercise, liveTargets, withMistakes);
    handles.current.cancelDemo = simulateNotes(notes, { ...options, onDone: () => finishNow.current() });
  };

  const countItAnyway = () => {
    setCountedAnyway(true);
    if (waitingAttempt && mayStoreAttempt(measured, true, true) && mirrorAllowsStoring(mirrorOn, mirrorNotes)) {
      progressStore.addAttempt(waitingAttempt);
    }
    setWaitingAttempt(null);
  };

  const [onProgress] = useState(() => (next: LiveProgress) => setProgress(next));
  // Built only when the student presses the button: most takes are never contributed.
  const contribution = () => {
    const { frames, onsets, result, gradedAt } = graded.current;
    if (!result) return undefined;
    return contributionRecord({ instrumentId: instrument.id, exerciseId: exercise.id, score: result.score, gradedAt, frames, onsets });
  };
  const [mirrorHooks] = useState(() => ({
    getOnsets: () => recorder.onsetsSoFar(),
    getResult: () => graded.current.result,
    onMirrorNotes: (notes: MirrorNotes, film: readonly ReplayFrame<Blob>[]) => {
      setMirrorNotes(notes);
      setMirrorFilm(film);
      const held = heldForMirror.current;
      heldForMirror.current = null;
      if (held?.logged) recordTake({ ...held.logged, mirror: notes });
      if (held?.attempt && mirrorAllowsStoring(true, notes)) progressStore.addAttempt(held.attempt);
    },
    onMirrorDeafness: () => setMirrorDeaf(true),
  }));
  return {
    instrument, config, liveTargets, refA4, timed, phase, run, best, progress, heardNothing, countedAnyway,
    start, demonstrate, finish: () => finishNow.current(), countItAnyway, onProgress, ...mirrorHooks, mirrorNotes, mirrorFilm, mirrorDeaf,
    frames: graded.current.frames, contribution,
  };
}
