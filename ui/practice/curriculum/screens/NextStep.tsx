// One step of the journey to go on to, as a card with a single button: the journey's "continue"
// and the step after a finished exercise.
import { localDigits } from '../../../model/arabicText';
import { progressStore } from '../../store/progressStore';
import type { Navigate } from '../../widgets/routes';
import { translate } from '../../strings';
import { exerciseVerb } from '../curriculum';
import { type Progress, type Step, lessonPlaces } from '../journeyPath';
import { curriculum } from '../shippedContent';
import { VerbChip } from './parts';

function bestScoreOnAnyInstrument(exerciseId: string): number | undefined {
  const scores = progressStore.readStore().attempts.filter((a) => a.exerciseId === exerciseId).map((a) => a.score);
  return scores.length > 0 ? Math.max(...scores) : undefined;
}

/** The journey's progress, as the path reads it. */
export const storedProgress: Progress = { lessonStatus: progressStore.lessonStatus, bestScore: progressStore.bestScore, bestScoreOnAnyInstrument };

/** The unit and lesson numbers the journey shows for a lesson, or nothing when it is not shown. */
export function lessonPlaceText(lessonId: string, instrumentId: string): string | null {
  const place = lessonPlaces(curriculum, instrumentId).get(lessonId);
  return place ? localDigits(translate('journey.lessonPlace', { unit: place.unit, lesson: place.lesson })) : null;
}

export function NextStepCard({ title, step, instrumentId, navigate }: {
  title: string; step: Step; instrumentId: string; navigate: Navigate;
}) {
  const open = () => navigate(step.kind === 'lesson' ? { name: 'lesson', id: step.lesson.id } : { name: 'exercise', id: step.exercise.id });
  return (
    <section className="card next-step" data-step={step.kind === 'lesson' ? step.lesson.id : step.exercise.id}>
      <h2>{title}</h2>
      <button type="button" className="primary next-step-button" onClick={open}>
        {step.kind === 'lesson'
          ? <span className="muted small">{lessonPlaceText(step.lesson.id, instrumentId)}</span>
          : <VerbChip verb={exerciseVerb(step.exercise.type)} />}
        <span className="next-step-title">{step.kind === 'lesson' ? step.lesson.titleAr : step.exercise.titleAr}</span>
        <span aria-hidden="true">←</span>
      </button>
    </section>
  );
}
