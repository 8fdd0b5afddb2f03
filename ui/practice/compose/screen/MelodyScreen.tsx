// The melody-practice screen: a saved melody offered as an oud exercise, moved onto the oud when
// it lies outside its reach, with the play-exercise screen below.
// Exports: MelodyScreen.

import { useState } from 'react';
import { formatNumber } from '../../../model/arabicText';
import { PlayExercise } from '../../play/PlayExercise';
import { translate } from '../../strings';
import { PageHead } from '../../widgets/PageHead';
import type { ScreenProps } from '../../widgets/screenProps';
import { useStore } from '../../widgets/useStore';
import { progressStore } from '../../store/progressStore';
import { melodyExerciseId } from '../fitToOud';
import { practiceOffer, unplayableList } from '../practiceOffer';
import './compose.css';

function BackButton({ navigate }: Pick<ScreenProps, 'navigate'>) {
  return (
    <button type="button" className="ghost back" onClick={() => navigate({ name: 'compose' })}>
      {`← ${translate('compose.title')}`}
    </button>
  );
}

export function MelodyScreen({ route, navigate }: ScreenProps) {
  useStore();
  const id = route.name === 'melody' ? route.id : '';
  const record = progressStore.melodyById(id);
  const [asWritten, setAsWritten] = useState(false);
  if (!record) {
    return (
      <div className="screen compose melody-practice">
        <BackButton navigate={navigate} />
        <div className="notice warning" role="status">{translate('compose.practice.gone')}</div>
      </div>
    );
  }
  const offer = practiceOffer(record, asWritten);
  const best = progressStore.bestScore(melodyExerciseId(record.id));
  return (
    <div className="screen compose melody-practice" data-melody={record.id}>
      <BackButton navigate={navigate} />
      <PageHead title={record.nameAr} subtitle={translate('compose.practice.subtitle')} />
      {offer.moved !== 0 && (
        <div className="notice moved" role="status">
          <p>{translate('compose.practice.moved', {
            n: formatNumber(Math.abs(offer.moved)), dir: translate(offer.moved > 0 ? 'compose.practice.up' : 'compose.practice.down'),
          })}</p>
          <button type="button" onClick={() => setAsWritten(true)}>{translate('compose.practice.asWritten')}</button>
        </div>
      )}
      {offer.couldMove !== null && (
        <div className="notice warning out-of-reach" role="status">
          <p>{translate('compose.practice.outOfReach')}</p>
          <button type="button" onClick={() => setAsWritten(false)}>{translate('compose.practice.moveIt')}</button>
        </div>
      )}
      {offer.problem === 'tooWide' && (
        <div className="notice warning too-wide" role="status">{`${translate('compose.practice.tooWide')} ${unplayableList(offer.unplayable)}`}</div>
      )}
      {offer.problem === 'tooShort' && <div className="notice warning too-short" role="status">{translate('compose.practice.tooShort')}</div>}
      <div className="row wrap">
        <button type="button" data-action="editMelody" onClick={() => navigate({ name: 'compose', melodyId: record.id })}>{translate('compose.practice.edit')}</button>
        {best !== undefined && <span className="muted best">{translate('compose.practice.best', { score: formatNumber(best) })}</span>}
      </div>
      {offer.exercise && <PlayExercise key={`${record.id}:${offer.moved}`} exercise={offer.exercise} />}
    </div>
  );
}
