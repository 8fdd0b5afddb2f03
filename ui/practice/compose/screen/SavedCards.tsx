// The saved melodies: moving them between devices through a file, and the list to play, edit,
// practise or delete each one.
// Exports: ShareCard, SavedList.

import { useState } from 'react';
import { formatNumber, itemSeparator } from '../../../model/arabicText';
import { progressStore } from '../../store/progressStore';
import { translate } from '../../strings';
import type { Navigate } from '../../widgets/routes';
import { openTextFile } from '../../widgets/fileTransfer';
import { useStore } from '../../widgets/useStore';
import { melodyCountPhrase, noteCountPhrase } from '../composeModel';
import { fromStored } from '../melodyForms';
import type { Composer } from './useComposer';

export function ShareCard({ exportAll }: { exportAll: () => void }) {
  const { melodies } = useStore();
  const [outcome, setOutcome] = useState<string | null>(null);
  const load = async () => {
    const text = await openTextFile();
    if (text === undefined) return;
    const { added, failure } = progressStore.importMelodies(text);
    setOutcome(failure ? translate(`compose.share.${failure}`) : translate('compose.share.added', { n: melodyCountPhrase(added) }));
  };
  return (
    <section className="card share-card" data-card="share">
      <h2>{translate('compose.share.title')}</h2>
      <p className="muted">{translate('compose.share.why')}</p>
      <div className="row wrap">
        <button type="button" data-action="exportMelodies" disabled={melodies.length === 0} onClick={exportAll}>{translate('compose.share.save')}</button>
        <button type="button" data-action="importMelodies" onClick={() => void load()}>{translate('compose.share.load')}</button>
      </div>
      {outcome && <p className="share-outcome" role="status">{outcome}</p>}
    </section>
  );
}

export function SavedList({ composer, navigate }: { composer: Composer; navigate: Navigate }) {
  const { melodies } = useStore();
  if (melodies.length === 0) return null;
  return (
    <section className="card saved-card" data-card="saved">
      <h2>{translate('compose.saved')}</h2>
      <ul className="saved-list">
        {melodies.map((m) => (
          <li key={m.id} className="row wrap saved-melody" data-melody={m.id}>
            <span className="saved-line">
              {[m.nameAr, noteCountPhrase(m.notes.filter((n) => !n.rest).length), formatNumber(m.bpm)].join(itemSeparator)}
            </span>
            <button type="button" data-action="playSaved" aria-label={`▶ ${m.nameAr}`} onClick={() => void composer.play(fromStored(m))}>▶</button>
            <button type="button" data-action="editSaved" onClick={() => navigate({ name: 'compose', melodyId: m.id })}>{translate('compose.practice.edit')}</button>
            <button type="button" data-action="practiseSaved" onClick={() => navigate({ name: 'melody', id: m.id })}>{translate('compose.practice.open')}</button>
            <button type="button" data-action="deleteSaved" aria-label={`✕ ${m.nameAr}`} onClick={() => progressStore.deleteMelody(m.id)}>✕</button>
          </li>
        ))}
      </ul>
    </section>
  );
}
