// The live panel of a take: the count-in, the note heard now with its cents needle, the tracker's
// correction and the beat. Frames arrive ninety times a second; the panel draws from the tracker
// on a 160 ms timer and tells the screen, a frame later, only when the progress itself changes.
// The note heard is held through the gaps between notes and the frames of an attack
// (SteadyReading).
// Exports: LivePanelProps, LivePanel, BeatDots.

import { useEffect, useRef, useState } from 'react';
import { formatSignedCents, itemSeparator } from '../../model/arabicText';
import { defaultSpelling, noteLabel } from '../../model/notes';
import { nearestStep } from '../../model/pitch';
import type { PitchFrame } from '../audio/audioEvents';
import { listen, playTone } from '../audio/bridge';
import type { GradingConfig } from '../grading/config';
import { LiveTracker, type LiveState } from '../grading/liveTracker';
import type { TargetNote } from '../grading/targets';
import { translate } from '../strings';
import { CentsNeedle } from '../widgets/CentsNeedle';
import { SteadyReading } from '../widgets/steadyReading';
import { useGrowOnlyHeight } from '../widgets/useGrowOnlyHeight';
import '../widgets/liveReading.css';
import { PlayAgainWatch } from './playAgain';
import type { LiveProgress, Phase } from './takeModel';

export const REDRAW_MS = 160;
const HEAR_IT_MS = 700;

export interface LivePanelProps {
  targets: readonly TargetNote[];
  config: GradingConfig;
  refA4: number;
  title: string;
  timed: boolean;
  phase: Phase;
  /** Changes whenever the tracker must start afresh. */
  run: number;
  showBeats: boolean;
  onProgress: (progress: LiveProgress) => void;
}

interface View {
  state: LiveState;
  frame: PitchFrame | undefined;
  beat: number | null;
}

export function BeatDots({ beat }: { beat: number | null }) {
  return (
    <div className="beat-dots" role="img" aria-label={translate('exercise.metronome')}>
      {[1, 2, 3, 4].map((b) => (
        <span key={b} className={`beat-dot${b === 1 ? ' accent' : ''}${b === beat ? ' lit' : ''}`} />
      ))}
    </div>
  );
}

function HeardNote({ frame, refA4 }: { frame: PitchFrame | undefined; refA4: number }) {
  if (!frame || frame.f0 === null) return <p className="live-heard muted">{translate('exercise.listening')}</p>;
  const step = nearestStep(frame.f0, refA4);
  const note = defaultSpelling(step.qIndex);
  return (
    <div className="live-heard">
      <div className="live-note">{noteLabel(note)}</div>
      <CentsNeedle cents={step.centsOffset} />
      <div className="muted small">{`${formatSignedCents(step.centsOffset)}${itemSeparator}${note.register}`}</div>
    </div>
  );
}

/**
 * Runs `tell` once the frame being drawn now is on the screen; answers a function that cancels it.
 * The panel and the screen around it (the staff, the next place to play) are contained boxes, and
 * the page lays out and repaints the whole screen when two of them change in one frame, each
 * alone only itself: the screen hears of the progress a frame after the panel has drawn it.
 */
function afterThisFrame(tell: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(tell, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

const progressKey = (state: LiveState): string => JSON.stringify([state.cursor, state.degrees, state.status]);

export function LivePanel(props: LivePanelProps) {
  const { targets, config, refA4, title, timed, phase, run, showBeats, onProgress } = props;
  const trackerArgs = useRef({ targets, config, refA4, title, timed });
  trackerArgs.current = { targets, config, refA4, title, timed };
  const makeTracker = () => {
    const a = trackerArgs.current;
    return new LiveTracker(a.targets, a.config, a.refA4, a.title, a.timed);
  };
  const tracker = useRef<LiveTracker | null>(null);
  // Set once the tracker is done: it tells a note played again from the last one ringing on.
  const playAgain = useRef<PlayAgainWatch | null>(null);
  const startAfresh = () => {
    tracker.current = makeTracker();
    playAgain.current = null;
  };
  const watchOnceDone = (t: number) => {
    const current = tracker.current;
    if (playAgain.current || current?.state().status !== 'done') return;
    playAgain.current = new PlayAgainWatch(current.heard().at(-1)?.qIndex ?? null, trackerArgs.current.refA4, t);
  };
  const latest = useRef<{ frame: PitchFrame | undefined; beat: number | null }>({ frame: undefined, beat: null });
  const steady = useRef(new SteadyReading(refA4));
  const phaseNow = useRef(phase);
  phaseNow.current = phase;
  const report = useRef(onProgress);
  report.current = onProgress;
  const reported = useRef('');
  const [view, setView] = useState<View | null>(null);
  const panel = useRef<HTMLElement>(null);
  const shown = view?.state;
  useGrowOnlyHeight(panel, JSON.stringify([phase, showBeats, shown?.status, shown?.correctionAr, shown?.help === 2, view?.frame?.f0 != null]));

  useEffect(() => {
    startAfresh();
    steady.current = new SteadyReading(trackerArgs.current.refA4);
    latest.current.frame = undefined;
    // makeTracker reads these through a ref; listing them here makes a new tracker when they change.
  }, [run, targets, config, refA4, title, timed]);

  useEffect(() => {
    const stops = [
      listen('audio://pitch-frame', (frame) => {
        if (!tracker.current || phaseNow.current !== 'listening') return;
        if (playAgain.current?.startsAgain(frame)) startAfresh();
        tracker.current.step(frame);
        watchOnceDone(frame.t);
        latest.current.frame = steady.current.push(frame);
      }),
      listen('audio://onset', (onset) => {
        if (phaseNow.current !== 'listening' || !tracker.current) return;
        tracker.current.onset(onset);
        watchOnceDone(onset.t);
      }),
      listen('audio://metronome-tick', (tick) => {
        latest.current.beat = tick.beat;
      }),
    ];
    return () => stops.forEach((stop) => stop());
  }, []);

  useEffect(() => {
    let cancelReport = () => {};
    const draw = () => {
      const current = tracker.current;
      if (!current) return;
      const state = current.state();
      setView({ state, frame: latest.current.frame, beat: latest.current.beat });
      const key = progressKey(state);
      if (key !== reported.current) {
        reported.current = key;
        const progress = { cursor: state.cursor, marks: state.degrees, status: state.status };
        cancelReport();
        cancelReport = afterThisFrame(() => report.current(progress));
      }
    };
    draw();
    const timer = setInterval(draw, REDRAW_MS);
    return () => {
      clearInterval(timer);
      cancelReport();
    };
  }, [run]);

  if (phase === 'countIn') {
    return (
      <section ref={panel} className="card live-panel" data-live="countIn" aria-live="polite">
        <div className="count-in">{translate('exercise.countIn')}</div>
        <BeatDots beat={view?.beat ?? null} />
      </section>
    );
  }
  const state = view?.state;
  const hearIt = state?.help === 2 ? state.target : null;
  return (
    <section ref={panel} className="card live-panel" data-live={state?.status ?? 'waiting'}>
      <HeardNote frame={view?.frame} refA4={refA4} />
      <p className={`live-correction status-${state?.status ?? 'waiting'}`} aria-live="polite">{state?.correctionAr ?? '\u00a0'}</p>
      {hearIt && (
        <button type="button" onClick={() => void playTone(hearIt.qIndex, HEAR_IT_MS).catch(() => undefined)}>
          {`▶ ${translate('live.hearIt')}`}
        </button>
      )}
      {showBeats && <BeatDots beat={view?.beat ?? null} />}
    </section>
  );
}
