// The frame around one exercise: the way back to its lesson, its title, and the exercise's own
// screen by type, built afresh whenever the exercise changes.
import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from 'react';
import { PageHead } from '../../widgets/PageHead';
import type { ScreenProps } from '../../widgets/screenProps';
import { translate } from '../../strings';
import { curriculum } from '../shippedContent';
import type { Exercise, PlayExercise } from '../types';
import { journeySteps, stepAfter } from '../journeyPath';
import { NextStepCard, storedProgress } from './NextStep';
import { BackButton } from './parts';
import { useInstrument } from './useInstrument';
import { useStore } from '../../widgets/useStore';
import { progressStore } from '../../store/progressStore';
import { FlashcardsExercise } from '../../quiz/FlashcardsExercise';
import { FretboardQuizExercise } from '../../quiz/FretboardQuizExercise';
import { WriteExercise } from '../../quiz/WriteExercise';
import '../curriculum.css';

export interface PlayExerciseProps {
  exercise: PlayExercise;
}

// The play screen lives with grading and may not be in this build yet; the frame then says so
// instead of failing to compile.
const playModules = import.meta.glob<ComponentType<PlayExerciseProps>>('../../play/PlayExercise.tsx', { import: 'PlayExercise' });
const loadPlay = Object.values(playModules)[0];
const PlayScreen: LazyExoticComponent<ComponentType<PlayExerciseProps>> | undefined =
  loadPlay && lazy(() => loadPlay().then((component) => ({ default: component })));

const notYetAr = 'هذا النوع من التمارين لم يصل إلى هذه النسخة بعد — سيُتاح قريباً.';

function ExerciseBody({ exercise }: { exercise: Exercise }) {
  if (exercise.type === 'play' && PlayScreen) {
    return (
      <Suspense fallback={<p className="muted">{translate('common.loading')}</p>}>
        <PlayScreen exercise={exercise} />
      </Suspense>
    );
  }
  if (exercise.type === 'flashcards') return <FlashcardsExercise exercise={exercise} />;
  if (exercise.type === 'fretboard-quiz') return <FretboardQuizExercise exercise={exercise} />;
  if (exercise.type === 'write') return <WriteExercise exercise={exercise} />;
  return <div className="notice warning not-yet" data-type={exercise.type}>{notYetAr}</div>;
}

export function ExerciseFrame({ route, navigate }: ScreenProps) {
  const exercise = route.name === 'exercise' ? curriculum.exerciseById(route.id) : undefined;
  if (!exercise) {
    return (
      <div className="screen curriculum exercise-frame">
        <BackButton label={translate('lesson.back')} onClick={() => navigate({ name: 'journey' })} />
        <div className="notice warning" role="alert">لم أجد هذا التمرين</div>
      </div>
    );
  }
  const lesson = curriculum.lessonOfExercise(exercise.id);
  return (
    <div className="screen curriculum exercise-frame" data-exercise={exercise.id}>
      <BackButton
        label={lesson ? lesson.titleAr : translate('lesson.back')}
        onClick={() => navigate(lesson ? { name: 'lesson', id: lesson.id } : { name: 'journey' })}
      />
      <PageHead title={exercise.titleAr} />
      <ExerciseBody key={exercise.id} exercise={exercise} />
      <AfterExercise exercise={exercise} navigate={navigate} />
    </div>
  );
}

/** Once the exercise has a stored attempt, the way on along the journey. */
function AfterExercise({ exercise, navigate }: { exercise: Exercise; navigate: ScreenProps['navigate'] }) {
  useStore();
  const instrumentId = useInstrument().id;
  if (progressStore.bestScore(exercise.id) === undefined) return null;
  const next = stepAfter(journeySteps(curriculum, instrumentId), exercise.id, storedProgress);
  return next ? <NextStepCard title={translate('exercise.nextStep')} step={next} instrumentId={instrumentId} navigate={navigate} /> : null;
}
