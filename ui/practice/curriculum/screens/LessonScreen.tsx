// One lesson: its cards one at a time, then "done" back to the journey; below, its exercises
// with their best scores on the current instrument.
import { useEffect, useState } from 'react';
import { localDigits } from '../../../model/arabicText';
import type { Instrument } from '../../../model/instruments';
import { progressStore } from '../../store/progressStore';
import { ignoreHeldKey } from '../../widgets/keys';
import { PageHead } from '../../widgets/PageHead';
import type { Navigate } from '../../widgets/routes';
import { useStore } from '../../widgets/useStore';
import type { ScreenProps } from '../../widgets/screenProps';
import { translate } from '../../strings';
import { CardView } from '../cards/CardView';
import { exerciseVerb } from '../curriculum';
import { exerciseBadgeTone, statusOnOpen } from '../progressRules';
import { curriculum } from '../shippedContent';
import type { Lesson } from '../types';
import { BackButton, Badge, VerbChip } from './parts';
import { useInstrument } from './useInstrument';
import '../curriculum.css';

function ExerciseList({ lesson, instrumentId, navigate }: { lesson: Lesson; instrumentId: string; navigate: Navigate }) {
  const exercises = curriculum.exercisesOf(lesson, instrumentId);
  if (exercises.length === 0) return null;
  return (
    <section className="card lesson-exercises">
      <h2>{translate('lesson.exercises')}</h2>
      <ul>
        {exercises.map((exercise) => {
          const best = progressStore.bestScore(exercise.id);
          return (
            <li key={exercise.id}>
              <button type="button" className="exercise-row" data-exercise={exercise.id}
                onClick={() => navigate({ name: 'exercise', id: exercise.id })}>
                <VerbChip verb={exerciseVerb(exercise.type)} />
                <span className="exercise-title">{exercise.titleAr}</span>
                {best === undefined
                  ? <Badge tone="todo">{translate('journey.status.todo')}</Badge>
                  : <Badge tone={exerciseBadgeTone(best)}>{localDigits(String(Math.round(best))) + '٪'}</Badge>}
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}

function LessonView({ lesson, instrument, navigate }: { lesson: Lesson; instrument: Instrument; navigate: Navigate }) {
  const [index, setIndex] = useState(0);
  const status = progressStore.lessonStatus(lesson.id);
  useEffect(() => {
    const current = progressStore.lessonStatus(lesson.id);
    if (statusOnOpen(current) !== current) progressStore.setLessonStatus(lesson.id, statusOnOpen(current));
  }, [lesson.id]);

  const cards = curriculum.cardsOf(lesson, instrument.id);
  // The instrument may change under an open lesson and leave it with fewer cards.
  const shown = Math.min(index, Math.max(cards.length - 1, 0));
  const last = shown >= cards.length - 1;
  const markDone = () => {
    progressStore.setLessonStatus(lesson.id, 'done');
    navigate({ name: 'journey' });
  };
  return (
    <div className="screen curriculum lesson-screen" data-lesson={lesson.id}>
      <BackButton label={translate('lesson.back')} onClick={() => navigate({ name: 'journey' })} />
      <PageHead title={lesson.titleAr} subtitle={lesson.subtitleAr} />
      {lesson.draftAr && <div className="notice warning draft-notice">{lesson.draftAr}</div>}
      <p className="muted card-count">{`${translate('lesson.card')} ${localDigits(`${shown + 1} / ${cards.length}`)}`}</p>
      {cards.length > 0 && (
        <article className="card lesson-card-body" data-card-type={cards[shown].type}>
          <CardView key={shown} card={cards[shown]} instrument={instrument} />
        </article>
      )}
      <div className="row lesson-nav">
        <button type="button" disabled={shown === 0} onClick={() => setIndex(shown - 1)}>{'→ ' + translate('lesson.prev')}</button>
        {last
          ? <button type="button" className="primary mark-done" onClick={markDone} onKeyDown={ignoreHeldKey}>{(status === 'done' ? '✓ ' : '') + translate('lesson.markDone')}</button>
          : <button type="button" className="next" onClick={() => setIndex(shown + 1)}>{translate('lesson.next') + ' ←'}</button>}
      </div>
      <ExerciseList lesson={lesson} instrumentId={instrument.id} navigate={navigate} />
    </div>
  );
}

export function LessonScreen({ route, navigate }: ScreenProps) {
  useStore();
  const instrument = useInstrument();
  const lesson = route.name === 'lesson' ? curriculum.lessonById(route.id) : undefined;
  if (!lesson) {
    return (
      <div className="screen curriculum lesson-screen">
        <BackButton label={translate('lesson.back')} onClick={() => navigate({ name: 'journey' })} />
        <div className="notice warning" role="alert">لم أجد هذا الدرس</div>
      </div>
    );
  }
  // A fresh view per lesson, so another lesson starts again at its first card.
  return <LessonView key={lesson.id} lesson={lesson} instrument={instrument} navigate={navigate} />;
}
