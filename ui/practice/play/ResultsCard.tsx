// What a graded take shows: the results card with the headline, the score and one row per
// target and extra note, or, on an instrument whose detection was never measured, a card that
// says why there is no grade.
// Exports: ResultsCard, UnmeasuredCard.

import { useState } from 'react';
import type { Explanation } from '../../mirror/notes/fusion';
import { CameraRemark } from '../../mirror/notes/MirrorTakeNotes';
import { replaySpan, type ReplayFrame } from '../../mirror/zoom/replay';
import { ReplayPlayer } from '../../mirror/zoom/ReplayPlayer';
import { formatNumber } from '../../model/arabicText';
import type { Instrument } from '../../model/instruments';
import type { BestOfResult } from '../grading/bestTry';
import type { NoteVerdict } from '../grading/gradeTake';
import type { TimedBestOf } from '../grading/takeTiming';
import { translate } from '../strings';
import { gradeBadge, scoreTone } from './takeModel';

/** What the camera mirror adds to the rows: its remarks on missed notes and the take's film. */
export interface MirrorReview {
  explanations: Readonly<Record<number, Explanation>>;
  film: readonly ReplayFrame<Blob>[];
}

function VerdictRow({ verdict, mirror }: { verdict: NoteVerdict; mirror?: MirrorReview }) {
  const [watching, setWatching] = useState<ReturnType<typeof replaySpan>>(null);
  const badge = gradeBadge(verdict);
  const explanation = mirror?.explanations[verdict.index];
  const played = verdict.played;
  return (
    <li className="verdict-row" data-outcome={verdict.outcome} data-grade={badge.grade}>
      <span className="verdict-number">{formatNumber(verdict.index + 1)}</span>
      <span className="verdict-message">
        {verdict.messageAr}
        {explanation && <CameraRemark explanation={explanation} />}
      </span>
      {played && mirror && mirror.film.length > 0 && (
        <button type="button" data-action="watch" onClick={() => setWatching(replaySpan(mirror.film, played))}>
          {translate('vision.replay.watch')}
        </button>
      )}
      <span className={`grade-badge tone-${badge.tone}`}>{`${badge.symbol} ${translate(`grade.${badge.grade}`)}`}</span>
      {watching && mirror && (
        <ReplayPlayer frames={mirror.film} span={watching} onClose={() => setWatching(null)}
          label={translate('vision.replay.watching', { name: verdict.expected.nameAr })} />
      )}
    </li>
  );
}

export function ResultsCard({ best, mirror }: { best: BestOfResult | TimedBestOf; mirror?: MirrorReview }) {
  const { result, chosen, attempts } = best;
  return (
    <section className="card results-card" data-card="results">
      <h2 className="headline">{result.headlineAr}</h2>
      {'timingNotGraded' in best && best.timingNotGraded && (
        <p className="notice warning" data-timing-not-graded>{translate('result.timingNotGraded')}</p>
      )}
      {result.weakest && <p className="muted">{translate('result.weakest', { name: result.weakest.expected.nameAr })}</p>}
      {chosen !== null && attempts > 1 && (
        <p className="muted" data-best-of>{translate('attempt.bestOf', { chosen: formatNumber(chosen), total: formatNumber(attempts) })}</p>
      )}
      <div className={`score tone-${scoreTone(result.score)}`}>
        <span className="score-number">{formatNumber(result.score)}٪</span>
        <span className="score-label muted">{translate('exercise.score')}</span>
      </div>
      <ol className="verdict-rows">
        {result.verdicts.map((verdict) => <VerdictRow key={verdict.index} verdict={verdict} mirror={mirror} />)}
        {result.extras.map((extra, i) => (
          <li key={`extra-${i}`} className="verdict-row extra" data-outcome="extra">
            <span className="verdict-number">+</span>
            <span className="verdict-message">{extra.messageAr}</span>
          </li>
        ))}
      </ol>
    </section>
  );
}

export function UnmeasuredCard({ instrument }: { instrument: Instrument }) {
  return (
    <section className="card unmeasured-card" data-card="unmeasured">
      <h2>لم تُقيَّم هذه المحاولة</h2>
      <div className="notice warning">{`لا أستطيع تقييم ${instrument.theNameAr} بعد — أرقام الكشف لهذه الآلة لم تُقَس على آلة حقيقية.`}</div>
      <p>عزفتَ التمرين وسمعتُك، لكنّي لن أعطيك درجة من أرقام لم يقسها أحد. التمرين والخريطة والنغمات صحيحة — الحكم وحده هو المنتظر.</p>
      <p className="muted">إن شاركتَ قياسات هذه المحاولة، فهي نفسها ما يفتح التقييم لاحقاً.</p>
    </section>
  );
}
