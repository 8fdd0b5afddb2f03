// The learning journey: where to continue, then each unit with its practice sets and its
// lessons, in order, each lesson opening once the one before it is done.
import { localDigits } from '../../../model/arabicText';
import { progressStore } from '../../store/progressStore';
import { PageHead } from '../../widgets/PageHead';
import type { Navigate } from '../../widgets/routes';
import { useStore } from '../../widgets/useStore';
import type { ScreenProps } from '../../widgets/screenProps';
import { translate } from '../../strings';
import { curriculum } from '../shippedContent';
import { isPassedScore, lessonBadge, lessonStates, type LessonState } from '../progressRules';
import type { PracticeSet } from '../types';
import { continueStep, journeySteps } from '../journeyPath';
import { NextStepCard, lessonPlaceText, storedProgress } from './NextStep';
import { Badge, VerbChip } from './parts';
import { useInstrument } from './useInstrument';
import '../curriculum.css';

function PracticeSetCard({ set, instrumentId, navigate }: { set: PracticeSet; instrumentId: string; navigate: Navigate }) {
  const items = curriculum.practiceItemsOf(set, instrumentId);
  if (items.length === 0) return null;
  const passed = items.map((item) => isPassedScore(progressStore.bestScore(item.exercise)));
  const count = passed.filter(Boolean).length;
  return (
    <section className="card practice-set" data-set={set.id}>
      <div className="row card-head">
        <h3>{set.titleAr}</h3>
        <Badge tone={count === items.length ? 'done' : 'active'}>{localDigits(`${count} / ${items.length}`)}</Badge>
      </div>
      <ul className="practice-items">
        {items.map((item, i) => (
          <li key={item.exercise}>
            <button type="button" className={passed[i] ? 'practice-item passed' : 'practice-item'} data-exercise={item.exercise}
              onClick={() => navigate({ name: 'exercise', id: item.exercise })}>
              <VerbChip verb={item.verb} accented={passed[i]} />
              <span className="practice-text">{item.textAr}</span>
              <span className="practice-state">{passed[i] ? '✓ ' + translate('practice.done') : translate('practice.todo')}</span>
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

function LessonCard({ state, instrumentId, navigate }: { state: LessonState; instrumentId: string; navigate: Navigate }) {
  const { lesson, locked } = state;
  const badge = lessonBadge(state);
  return (
    <li title={locked ? translate('journey.locked') : undefined}>
      <button type="button" className="lesson-card" data-lesson={lesson.id} data-status={state.status} disabled={locked}
        title={locked ? translate('journey.locked') : undefined}
        onClick={() => navigate({ name: 'lesson', id: lesson.id })}>
        <span className="row lesson-card-head">
          <span className="muted small">{lessonPlaceText(lesson.id, instrumentId)}</span>
          <Badge tone={badge.tone}>{(badge.tick ? '✓ ' : '') + translate(badge.key)}</Badge>
        </span>
        <span className="lesson-title">{lesson.titleAr}</span>
        {lesson.subtitleAr && <span className="lesson-subtitle muted">{lesson.subtitleAr}</span>}
      </button>
    </li>
  );
}

export function JourneyScreen({ navigate }: ScreenProps) {
  useStore();
  const instrumentId = useInstrument().id;
  const states = lessonStates(curriculum.lessonsFor(instrumentId), progressStore.lessonStatus);
  const next = continueStep(journeySteps(curriculum, instrumentId), storedProgress);
  return (
    <div className="screen curriculum journey-screen">
      <PageHead title={translate('journey.title')} subtitle={translate('journey.subtitle')} />
      {next && <NextStepCard title={translate('journey.continue')} step={next} instrumentId={instrumentId} navigate={navigate} />}
      {curriculum.units.map((unit) => {
        const unitStates = states.filter((s) => unit.lessons.includes(s.lesson));
        if (unitStates.length === 0) return null;
        return (
          <section key={unit.id} className="unit-section" data-unit={unit.id}>
            <header className="unit-head">
              <h2>{unit.titleAr}</h2>
              <p className="muted">{unit.subtitleAr}</p>
            </header>
            {unit.practice.map((set) => <PracticeSetCard key={set.id} set={set} instrumentId={instrumentId} navigate={navigate} />)}
            <ol className="lesson-list">
              {unitStates.map((state) => <LessonCard key={state.lesson.id} state={state} instrumentId={instrumentId} navigate={navigate} />)}
            </ol>
          </section>
        );
      })}
    </div>
  );
}
