// The learning journey: where to continue, the units in order with the student's place among
// them, then each unit with its practice sets and its lessons, in order, each lesson opening once
// the one before it is done.
import { localDigits } from '../../../model/arabicText';
import { progressStore } from '../../store/progressStore';
import { PageHead } from '../../widgets/PageHead';
import type { Navigate } from '../../widgets/routes';
import { useStore } from '../../widgets/useStore';
import type { ScreenProps } from '../../widgets/screenProps';
import { translate } from '../../strings';
import { curriculum } from '../shippedContent';
import { isPassedScore, lessonBadge, lessonStates, unitProgress, type LessonState, type UnitProgress } from '../progressRules';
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

function unitDoneText(unit: UnitProgress): string {
  return localDigits(translate('journey.unitDone', { done: unit.done, total: unit.total }));
}

function UnitBadge({ unit }: { unit: UnitProgress }) {
  if (unit.stage === 'current') return <Badge tone="active">{translate('journey.here')}</Badge>;
  return <Badge tone={unit.stage === 'done' ? 'done' : 'todo'}>{(unit.stage === 'done' ? '✓ ' : '') + unitDoneText(unit)}</Badge>;
}

/** The units in order, the one the student is in marked; each scrolls to its section. */
function UnitMap({ units }: { units: UnitProgress[] }) {
  if (units.length < 2) return null;
  const show = (unitId: string) => document.querySelector(`[data-unit="${unitId}"]`)?.scrollIntoView({ behavior: 'smooth', block: 'start' });
  return (
    <nav className="card unit-map" aria-label={translate('journey.units')}>
      <ol>
        {units.map((unit, i) => (
          <li key={unit.unitId} data-stage={unit.stage} aria-current={unit.stage === 'current' ? 'step' : undefined}>
            <button type="button" className="unit-map-item" onClick={() => show(unit.unitId)}>
              <span className="unit-map-number">{localDigits(String(i + 1))}</span>
              <span className="unit-map-title">{unit.titleAr}</span>
              <UnitBadge unit={unit} />
            </button>
          </li>
        ))}
      </ol>
    </nav>
  );
}

export function JourneyScreen({ navigate }: ScreenProps) {
  useStore();
  const instrumentId = useInstrument().id;
  const states = lessonStates(curriculum.lessonsFor(instrumentId), progressStore.lessonStatus);
  const next = continueStep(journeySteps(curriculum, instrumentId), storedProgress);
  const units = unitProgress(
    curriculum.units.map((unit) => ({ ...unit, lessons: curriculum.unitLessonsFor(unit, instrumentId) })),
    progressStore.lessonStatus,
    next?.lesson.unit,
  );
  return (
    <div className="screen curriculum journey-screen">
      <PageHead title={translate('journey.title')} subtitle={translate('journey.subtitle')} />
      {next && <NextStepCard title={translate('journey.continue')} step={next} instrumentId={instrumentId} navigate={navigate} />}
      <UnitMap units={units} />
      {curriculum.units.map((unit) => {
        const unitStates = states.filter((s) => unit.lessons.includes(s.lesson));
        const place = units.find((u) => u.unitId === unit.id);
        if (unitStates.length === 0 || !place) return null;
        return (
          <section key={unit.id} className="unit-section" data-unit={unit.id} data-stage={place.stage}>
            <header className="unit-head">
              <div className="row unit-head-title">
                <h2>{unit.titleAr}</h2>
                <Badge tone={place.stage === 'done' ? 'done' : place.stage === 'current' ? 'active' : 'todo'}>{unitDoneText(place)}</Badge>
              </div>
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
