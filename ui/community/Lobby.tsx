// The rooms lobby: enter a room by its code, or open one of a kind on an exercise.
import { useState } from 'react';
import { instrumentById } from '../model/instruments';
import { curriculum } from '../practice/curriculum/shippedContent';
import { translate } from '../practice/strings';
import { useSettings } from '../practice/widgets/useStore';
import { callWithAccount } from './accountStore';
import { FriendsCard } from './FriendsCard';
import { normaliseCode, type RoomKind } from './rooms';
import type { ServiceResult } from './service';

const t = (key: string, values?: Record<string, string>) => translate(`community.rooms.${key}`, values);
const kinds: RoomKind[] = ['together', 'challenge', 'free'];
const minCodeLength = 4;
const maxCodeLength = 8;

export function playExercisesFor(instrumentId: string) {
  return curriculum.exercisesFor(instrumentId).filter((e) => e.type === 'play');
}

interface LobbyProps {
  onResult: (result: ServiceResult) => void;
  onError: (message: string) => void;
}

export function Lobby({ onResult, onError }: LobbyProps) {
  const { instrumentId } = useSettings();
  const exercises = playExercisesFor(instrumentId);
  const [code, setCode] = useState('');
  const [kind, setKind] = useState<RoomKind>('together');
  const [exerciseId, setExerciseId] = useState<string | undefined>(undefined);
  const [busy, setBusy] = useState(false);
  const chosen = exerciseId ?? exercises[0]?.id;

  const run = async (command: string, body: Record<string, unknown>) => {
    setBusy(true);
    const result = await callWithAccount(command, body);
    setBusy(false);
    onResult(result);
  };
  return (
    <>
      <section className="card" data-card="enter-room">
        <h2>{t('enterTitle')}</h2>
        <p className="muted">{t('enterNote')}</p>
        <form className="row" onSubmit={(e) => {
          e.preventDefault();
          if (!busy && code.length >= minCodeLength) void run('room_join', { code, instrumentId });
        }}>
          <input className="room-code" name="code" placeholder="ABCDE" dir="ltr" lang="en" autoCapitalize="characters"
            autoCorrect="off" spellCheck={false} value={code} onChange={(e) => setCode(normaliseCode(e.target.value).slice(0, maxCodeLength))} />
          <button type="submit" disabled={busy || code.length < minCodeLength}>{t('enter')}</button>
        </form>
        <p className="muted small">{t('enterWith', { instrument: instrumentById(instrumentId).theNameAr })}</p>
      </section>
      <section className="card" data-card="open-room">
        <h2>{t('openTitle')}</h2>
        <p className="account-label">{t('kindLabel')}</p>
        <div className="room-kinds" role="radiogroup">
          {kinds.map((k) => (
            <label key={k} className="radio-choice">
              <input type="radio" name="kind" value={k} checked={kind === k} onChange={() => setKind(k)} />
              <span><strong>{t(`kinds.${k}.name`)}</strong> <span className="muted">{t(`kinds.${k}.explain`)}</span></span>
            </label>
          ))}
        </div>
        {kind !== 'free' && (
          <label className="account-field">
            <span className="account-label">{t('exerciseLabel')}</span>
            <select name="exercise" value={chosen ?? ''} onChange={(e) => setExerciseId(e.target.value)}>
              {exercises.map((e) => <option key={e.id} value={e.id}>{e.titleAr}</option>)}
            </select>
          </label>
        )}
        <button type="button" className="primary" disabled={busy || (kind !== 'free' && chosen === undefined)}
          onClick={() => void run('room_create', { kind, exerciseId: chosen, instrumentId })}>{t('open')}</button>
      </section>
      <FriendsCard onError={onError} />
      <section className="card" data-card="room-privacy">
        <h2>{t('sentTitle')}</h2>
        <ul>
          <li>{t('sentNote')}</li>
          <li>{t('sentScore')}</li>
        </ul>
        <p>{t('sentWhy')}</p>
      </section>
    </>
  );
}
