// The card for correcting the written notes one by one: a chip per note, the edits of the
// selected one, and undo.
// Exports: FixCard.

import { formatNumber, localDigits } from '../../../model/arabicText';
import { translate } from '../../strings';
import { chipText, isShaky } from '../composeModel';
import {
  changeLength, insertRest, mergeWithNext, removeNote, stepQuarter, toggleRest,
} from '../melodyEdit';
import type { Composer } from './useComposer';

function SelectedEdits({ composer, index }: { composer: Composer; index: number }) {
  const notes = composer.melody?.notes ?? [];
  const note = notes[index];
  if (!note) return null;
  const { edit } = composer;
  return (
    <div className="row wrap note-edits">
      <button type="button" data-edit="quarterUp" disabled={note.rest} onClick={() => edit((m) => stepQuarter(m, index, 1))}>{`▲ ${translate('compose.quarterUp')}`}</button>
      <button type="button" data-edit="quarterDown" disabled={note.rest} onClick={() => edit((m) => stepQuarter(m, index, -1))}>{`▼ ${translate('compose.quarterDown')}`}</button>
      <button type="button" data-edit="longer" onClick={() => edit((m) => changeLength(m, index, 1))}>{translate('compose.longer')}</button>
      <button type="button" data-edit="shorter" onClick={() => edit((m) => changeLength(m, index, -1))}>{translate('compose.shorter')}</button>
      <button type="button" data-edit="toggleRest" onClick={() => edit((m) => toggleRest(m, index))}>{translate('compose.toggleRest')}</button>
      <button type="button" data-edit="merge" disabled={index === notes.length - 1} onClick={() => edit((m) => mergeWithNext(m, index))}>{translate('compose.merge')}</button>
      <button type="button" data-edit="insertRest" onClick={() => edit((m) => insertRest(m, index))}>{translate('compose.insertRest')}</button>
      <button type="button" data-edit="remove" onClick={() => edit((m) => removeNote(m, index), false)}>{`✕ ${translate('compose.remove')}`}</button>
    </div>
  );
}

export function FixCard({ composer }: { composer: Composer }) {
  const notes = composer.melody?.notes ?? [];
  const texts = chipText(notes);
  const depth = composer.undoStack.length;
  return (
    <section className="card fix-card" data-card="fix">
      <h2>{translate('compose.fix')}</h2>
      <p className="muted">{translate('compose.fixHelp')}</p>
      <div className="row wrap chips">
        {notes.map((note, i) => (
          <button key={i} type="button" className="chip" data-note={i} aria-pressed={composer.selected === i}
            title={translate('compose.measured', { seconds: localDigits(note.seconds.toFixed(2)) })}
            onClick={() => composer.select(i)}>
            {texts[i]}
          </button>
        ))}
      </div>
      {composer.selected !== null && <SelectedEdits composer={composer} index={composer.selected} />}
      <div className="row undo-row">
        <button type="button" data-action="undo" disabled={depth === 0} onClick={composer.undo}>{`↶ ${translate('compose.undo')}`}</button>
        {depth > 0 && <span className="muted undo-depth">{translate('compose.undoDepth', { n: formatNumber(depth) })}</span>}
      </div>
      {notes.some(isShaky) && <p className="notice shaky">{translate('compose.shaky')}</p>}
    </section>
  );
}
