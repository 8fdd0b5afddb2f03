// The student's overview: streak and totals, every exercise with its best score, the latest attempts.
import { instrumentById } from '../../model/instruments';
import { curriculum } from '../curriculum/shippedContent';
import { Badge, VerbChip } from '../curriculum/screens/parts';
import { progressStore } from '../store/progressStore';
import type { ScreenProps } from '../widgets/screenProps';
import { PageHead } from '../widgets/PageHead';
import { useStore } from '../widgets/useStore';
import { translate } from '../strings';
import { attemptTitle, exerciseRows, lessonsDone, progressTiles, recentAttempts } from './progressSummary';
import '../curriculum/curriculum.css';
import './progress.css';

export function ProgressScreen({ navigate }: ScreenProps) {
  const store = useStore();
  const instrumentId = instrumentById(store.settings.instrumentId).id;
  const lessons = lessonsDone(curriculum, instrumentId, progressStore.lessonStatus);
  const tiles = progressTiles({
    streak: progressStore.streakDays(),
    lessonsDone: lessons.done,
    lessonsTotal: lessons.total,
    attempts: store.attempts.length,
    practiceSeconds: progressStore.totalPracticeSeconds(),
  });
  const recent = recentAttempts(store.attempts, (id) => attemptTitle(
    id, (exerciseId) => curriculum.exerciseById(exerciseId)?.titleAr, (melodyId) => progressStore.melodyById(melodyId)?.nameAr));
  return (
    <div className="screen progress curriculum">
      <PageHead title={translate('progress.title')} />
      <div className="progress-tiles">
        {tiles.map((tile) => (
          <div className="progress-tile" key={tile.labelKey} data-tile={tile.labelKey}>
            <div className="tile-value">{tile.value}</div>
            <div className="muted">{translate(tile.labelKey)}</div>
          </div>
        ))}
      </div>
      {curriculum.units.map((unit) => {
        const rows = exerciseRows(unit, instrumentId, progressStore.bestScore);
        if (rows.length === 0) return null;
        return (
          <section className="card" key={unit.id} data-unit={unit.id}>
            <h2>{unit.titleAr}</h2>
            <ul className="progress-exercises">
              {rows.map((row) => (
                <li key={row.id}>
                  <button type="button" className="exercise-row" data-exercise={row.id}
                    onClick={() => navigate({ name: 'exercise', id: row.id })}>
                    <VerbChip verb={row.verb} />
                    <span className="exercise-title">{row.title}</span>
                    <Badge tone={row.tone}>{row.badge}</Badge>
                  </button>
                </li>
              ))}
            </ul>
          </section>
        );
      })}
      <section className="card" data-card="attempts">
        <h2>{translate('progress.attempts')}</h2>
        {recent.length === 0 ? <p className="muted">{translate('progress.noAttempts')}</p> : (
          <table className="attempts-table">
            <thead>
              <tr><th>التمرين</th><th>النتيجة</th><th>التاريخ</th></tr>
            </thead>
            <tbody>
              {recent.map((a) => (
                <tr key={a.id} data-attempt={a.id}>
                  <td>{a.title}</td>
                  <td className={a.passed ? 'score-passed' : 'score-review'}>{a.score}</td>
                  <td className="muted">{a.date}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>
    </div>
  );
}
