// The screen of a play exercise: the staff and the oud fingering coloured as the notes are
// judged, the live panel beside them, the notices and results of the last take, and the buttons
// that start, stop, play the targets or demonstrate a take without the Core.
// Exports: PlayExerciseProps, PlayExercise.

import { useEffect, useMemo, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { notesOf } from '../../model/catalogues';
import { StaffView } from '../../model/views/StaffView';
import { hasCore } from '../audio/bridge';
import { playSequence } from '../curriculum/cards/playback';
import type { PlayExercise as PlayExerciseRecord } from '../curriculum/types';
import { translate } from '../strings';
import { useSettings } from '../widgets/useStore';
import { MirrorPanel } from '../../mirror/panel/MirrorPanel';
import { MirrorTakeNotes } from '../../mirror/notes/MirrorTakeNotes';
import { ContributeButton } from '../../community/ContributeButton';
import { FingeringLine, FingeringPanel } from './FingeringPanel';
import { LivePanel } from './LivePanel';
import { TakeCurve } from '../compose/screen/TakeCurve';
import { ResultsCard, UnmeasuredCard } from './ResultsCard';
import { fingeringPlaces, staffGrades } from './takeModel';
import { type PlayTake, usePlayTake } from './usePlayTake';
import './play.css';

export interface PlayExerciseProps {
  exercise: PlayExerciseRecord;
  /** Receives the score of every take that is not free play (rooms rank these). */
  onScored?: (score: number) => void;
}

const NO_CORE_NOTICE_AR = 'الاستماع الحقيقي إلى العود يعمل في تطبيق سطح المكتب. هنا يمكنك تجربة مسار التقييم كاملاً بعزف محاكى.';

function SidePanel({ take, title }: { take: PlayTake; title: string }) {
  if (take.phase === 'idle') {
    return <section className="card live-panel" data-live="idle"><p className="muted">{translate('exercise.micOff')}</p></section>;
  }
  return (
    <LivePanel
      targets={take.liveTargets} config={take.config} refA4={take.refA4} title={title} timed={take.timed}
      phase={take.phase} run={take.run} showBeats={take.timed} onProgress={take.onProgress}
    />
  );
}

function Notices({ take }: { take: PlayTake }) {
  return (
    <>
      {take.heardNothing && <div className="notice warning" role="status">{translate('attempt.heardNothing')}</div>}
      {take.best?.freePlay && (
        <div className="notice warning free-play" role="status">
          <p>{translate('attempt.freePlay')}</p>
          {!take.countedAnyway && <button type="button" onClick={take.countItAnyway}>{translate('attempt.countItAnyway')}</button>}
        </div>
      )}
    </>
  );
}

function TakeButtons({ take, targets }: { take: PlayTake; targets: readonly number[] }) {
  const active = take.phase === 'countIn' || take.phase === 'listening';
  const demonstrations = !hasCore() && !active;
  // The notes still to sound stop when they are asked for again or the screen closes.
  const cancelListen = useRef<(() => void) | null>(null);
  useEffect(() => () => cancelListen.current?.(), []);
  const listenToTargets = () => {
    cancelListen.current?.();
    cancelListen.current = playSequence(targets);
  };
  return (
    <>
      <div className="row wrap play-buttons">
        {active ? (
          <button type="button" className="start-stop" onClick={take.finish}>{`■ ${translate('exercise.stop')}`}</button>
        ) : (
          <button type="button" className="start-stop primary" onClick={take.start}>
            {`🎙 ${translate(take.best || take.heardNothing ? 'exercise.retry' : 'exercise.start')}`}
          </button>
        )}
        <button type="button" onClick={listenToTargets}>{`▶ ${translate('lesson.listen')}`}</button>
        {demonstrations && (
          <>
            <button type="button" data-demo="clean" onClick={() => take.demonstrate(false)}>جرّب بدون عود — عزف نظيف</button>
            <button type="button" data-demo="mistakes" onClick={() => take.demonstrate(true)}>جرّب بأخطاء</button>
          </>
        )}
      </div>
      {demonstrations && <p className="notice no-core muted">{NO_CORE_NOTICE_AR}</p>}
    </>
  );
}

/** What the take came to, brought into view when it is graded: the score lies below the staff. */
function TakeOutcome({ phase, children }: { phase: PlayTake['phase']; children: ReactNode }) {
  const outcome = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (phase === 'graded') outcome.current?.scrollIntoView({ block: 'start' });
  }, [phase]);
  return <div ref={outcome} className="take-outcome">{children}</div>;
}

/** The camera mirror beside the take, and its alarm while it sees playing that is not heard; it stays after grading so that it can hand over its notes. */
function TakeMirror({ take, docked, onDockedChange }: { take: PlayTake; docked: boolean; onDockedChange: (docked: boolean) => void }) {
  return (
    <>
      <MirrorPanel recording={take.phase === 'listening'} preRoll={take.phase === 'countIn'} getOnsets={take.getOnsets}
        getResult={take.getResult} onNotes={take.onMirrorNotes} onDeafness={take.onMirrorDeafness} docked={docked} onDockedChange={onDockedChange} />
      {take.mirrorDeaf && take.phase === 'listening' && (
        <div className="notice warning" role="status" data-part="deaf">{translate('vision.fusion.deafLive')}</div>
      )}
    </>
  );
}

export function PlayExercise({ exercise, onScored }: PlayExerciseProps) {
  const take = usePlayTake(exercise, onScored);
  const { mirror, mirrorSize } = useSettings();
  const [docked, setDocked] = useState(false);
  const mirrorLayout = !mirror ? 'off' : docked ? 'docked' : 'side';
  const stageStyle = mirrorLayout === 'side' ? ({ '--mirror-share': `${mirrorSize * 100}%` } as CSSProperties) : undefined;
  const { phase, progress, best, instrument } = take;
  const notes = useMemo(() => notesOf(exercise), [exercise]);
  const places = useMemo(() => fingeringPlaces(exercise.fingering ?? []), [exercise]);
  const showFingering = instrument.layout === 'dastan' && places.length > 0;
  const tracking = phase === 'countIn' || phase === 'listening';
  const grades = staffGrades(notes.length, best?.result.verdicts ?? null, tracking ? progress?.marks ?? null : null);
  const cursor = phase === 'listening' && progress && progress.cursor < notes.length ? progress.cursor : null;
  // A take the camera saw played but the microphone never heard is not shown as a result.
  const shownBest = take.mirrorNotes?.problem === 'heardNothingButSaw' ? null : best;
  const review = { explanations: take.mirrorNotes?.fusion?.explanations ?? {}, film: take.mirrorFilm };

  return (
    <div className="play-exercise" data-phase={phase}>
      {exercise.promptAr && <p className="muted prompt">{exercise.promptAr}</p>}
      <div className="play-stage" data-mirror={mirrorLayout} style={stageStyle}>
        <section className="card staff-card">
          <StaffView notes={notes} clef={instrument.staffClef} showNoteNames showDegrees verdicts={grades} activeIndex={cursor} />
        </section>
        {showFingering && <FingeringPanel places={places} grades={grades} targets={take.liveTargets} phase={phase} cursor={cursor} />}
        {/* The buttons stand beside the staff, so they show without scrolling, and head the
            column: the panels below them change height as a take starts and ends, and a stop
            button that moved would let the take run on. The column stays after grading so the
            staff keeps its size. */}
        <aside className="stage-side">
          <TakeButtons take={take} targets={notes.map((n) => n.qIndex)} />
          {mirror && <TakeMirror take={take} docked={docked} onDockedChange={setDocked} />}
          {phase !== 'graded' && <SidePanel take={take} title={exercise.titleAr} />}
        </aside>
      </div>
      <TakeOutcome phase={phase}>
        <Notices take={take} />
        {shownBest && (instrument.audio.measured ? <ResultsCard best={shownBest} mirror={review} /> : <UnmeasuredCard instrument={instrument} />)}
        {shownBest && instrument.audio.measured && <TakeCurve frames={take.frames} verdicts={shownBest.result.verdicts} refA4={take.refA4} />}
        {phase === 'graded' && <MirrorTakeNotes notes={take.mirrorNotes} />}
        {/* Keyed by the take, so that a new take is offered afresh rather than showing "sent". */}
        {best && <ContributeButton key={take.run} takeRecord={take.contribution} />}
      </TakeOutcome>
      {showFingering && <FingeringLine places={places} />}
    </div>
  );
}
