// Staff writing: build the scale letter by letter with the right accidentals, then check it.
import { useEffect, useMemo, useRef, useState } from 'react';
import { type AccidentalId, accidentals } from '../../model/accidentals';
import { formatNumber, localDigits } from '../../model/arabicText';
import { type SpelledNote, letters } from '../../model/notes';
import type { Verdict } from '../../model/staff';
import { StaffView } from '../../model/views/StaffView';
import type { WriteExercise as WriteRecord } from '../curriculum/types';
import { progressStore } from '../store/progressStore';
import { translate } from '../strings';
import { nextNote, writeAnswer, writeProblems, writeScore, writeVerdicts } from './staffWriting';
import './quiz.css';

const markedAccidentals = accidentals.filter((a) => a.id !== 'natural');

export function WriteExercise({ exercise }: { exercise: WriteRecord }) {
  const answer = useMemo(() => writeAnswer(exercise.scaleId), [exercise.scaleId]);
  const total = answer.notes.length;
  const [placed, setPlaced] = useState<SpelledNote[]>([]);
  const [accidental, setAccidental] = useState<AccidentalId>('natural');
  const [problems, setProblems] = useState<string[] | null>(null);
  const startedAt = useRef(new Date().toISOString());
  const full = placed.length >= total;

  const change = (notes: SpelledNote[]) => {
    setPlaced(notes);
    setProblems(null);
  };
  const place = (letter: number) => {
    if (full) return;
    change([...placed, nextNote(placed, answer.notes, letter, accidental)]);
    setAccidental('natural');
  };
  const check = () => {
    const found = writeProblems(placed, answer.notes, answer.nameAr);
    progressStore.addAttempt({
      exerciseId: exercise.id, startedAt: startedAt.current, score: writeScore(found.length, total),
      passed: found.length === 0, verdicts: writeVerdicts(placed, answer.notes),
    });
    setProblems(found);
  };
  // The verdict lies below the palettes and buttons, out of sight on a short window.
  const outcome = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (problems) outcome.current?.scrollIntoView({ block: 'nearest' });
  }, [problems]);
  const verdicts: Verdict[] | undefined = problems
    ? placed.map((note, i) => (note.qIndex === answer.notes[i]?.qIndex ? 'ممتاز' : 'راجع'))
    : undefined;

  return (
    <div className="quiz write">
      <p className="muted">{exercise.promptAr ?? translate('exercise.writePrompt')}</p>
      <section className="card staff-card">
        <StaffView notes={placed} showEmpty showNoteNames showDegrees doubleBar={full} verdicts={verdicts} />
        <p className="muted small placed-count">
          {`${localDigits(String(placed.length))} / ${localDigits(String(total))} — ${answer.nameAr}`}
        </p>
      </section>
      <section className="card palette" data-palette="accidental">
        <h2>علامة التحويل</h2>
        <p className="muted small">اخترها قبل وضع النغمة</p>
        <div className="row wrap">
          <button type="button" className="glyph" title="بدون علامة" aria-label="بدون علامة"
            aria-pressed={accidental === 'natural'} onClick={() => setAccidental('natural')}>♮</button>
          {markedAccidentals.map((a) => (
            <button type="button" key={a.id} className="glyph" title={`${a.nameAr} — ${localDigits(a.sizeAr)}`} aria-label={a.nameAr}
              aria-pressed={accidental === a.id} onClick={() => setAccidental(a.id)}>{a.glyph}</button>
          ))}
        </div>
      </section>
      <section className="card palette" data-palette="note">
        <h2>ضع النغمة</h2>
        <div className="row wrap">
          {letters.map((l) => (
            <button type="button" key={l.index} disabled={full} onClick={() => place(l.index)}>{l.solfege}</button>
          ))}
        </div>
      </section>
      <div className="row wrap">
        <button type="button" className="primary" disabled={!full} onClick={check}>{translate('exercise.checkAnswer')}</button>
        <button type="button" disabled={placed.length === 0} onClick={() => change(placed.slice(0, -1))}>↩ تراجع</button>
        <button type="button" onClick={() => {
          change([]);
          startedAt.current = new Date().toISOString();
        }}>{translate('exercise.clear')}</button>
      </div>
      {problems && (
        <div ref={outcome} className="write-outcome" role="status">
          {problems.length === 0 ? (
            <div className="notice success" data-result="perfect">
              <strong>{answer.nameAr}</strong>
              <div>{`✓ ${translate('result.perfect', { title: answer.nameAr })}`}</div>
            </div>
          ) : (
            <p className="write-score">{translate('exercise.writeScore', { score: formatNumber(writeScore(problems.length, total)) })}</p>
          )}
          {problems.map((problem) => <div key={problem} className="notice warning problem">{problem}</div>)}
        </div>
      )}
    </div>
  );
}
