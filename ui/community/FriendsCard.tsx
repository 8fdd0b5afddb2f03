// Friends by login name: send a request, answer the ones waiting, see who is a friend already.
import { useCallback, useEffect, useState } from 'react';
import { isRecord } from '../practice/store/jsonShape';
import { translate } from '../practice/strings';
import { callWithAccount } from './accountStore';

const t = (key: string) => translate(`community.friends.${key}`);

interface Waiting {
  username: string;
  nameAr: string;
}

const listOf = (value: unknown): Record<string, unknown>[] => (Array.isArray(value) ? value.filter(isRecord) : []);
const text = (value: unknown) => (typeof value === 'string' ? value : '');

export function FriendsCard({ onError }: { onError: (message: string) => void }) {
  const [friends, setFriends] = useState<string[]>([]);
  const [waiting, setWaiting] = useState<Waiting[]>([]);
  const [name, setName] = useState('');
  const [done, setDone] = useState<string | undefined>(undefined);

  const reload = useCallback(async () => {
    const result = await callWithAccount('friends_list');
    // A failed load keeps what is shown: the next load will show the service's state.
    if (!result.ok || !isRecord(result.value)) return;
    setFriends(listOf(result.value.friends).map((f) => text(f.nameAr)));
    setWaiting(listOf(result.value.waiting).map((w) => ({ username: text(w.username), nameAr: text(w.nameAr) })));
  }, []);
  useEffect(() => {
    reload().catch(() => undefined);
  }, [reload]);

  const add = async () => {
    const result = await callWithAccount('friends_request', { username: name.trim() });
    if (!result.ok) {
      onError(result.message);
      return;
    }
    const message = isRecord(result.value) && typeof result.value.message === 'string' ? result.value.message : '';
    setDone(message || t('requested'));
    setName('');
  };
  const respond = async (username: string, accept: boolean) => {
    await callWithAccount('friends_respond', { username, accept });
    await reload();
  };

  return (
    <section className="card friends-card" data-card="friends">
      <h2>{t('title')}</h2>
      <p className="muted">{t('note')}</p>
      <div className="row">
        <input name="friend" placeholder="username" dir="ltr" lang="en" autoCapitalize="none" autoCorrect="off" spellCheck={false}
          value={name} onChange={(e) => setName(e.target.value)} />
        <button type="button" disabled={name.trim() === ''} onClick={() => void add()}>{t('add')}</button>
      </div>
      {done && <p className="muted small" data-friends="sent">{done}</p>}
      {waiting.length > 0 && (
        <div data-friends="waiting">
          <p><strong>{t('waiting')}</strong></p>
          {waiting.map((w) => (
            <div className="row" key={w.username} data-requester={w.username}>
              <span>{w.nameAr} <span className="muted">({w.username})</span></span>
              <button type="button" onClick={() => void respond(w.username, true)}>{t('accept')}</button>
              <button type="button" onClick={() => void respond(w.username, false)}>{t('refuse')}</button>
            </div>
          ))}
        </div>
      )}
      <p data-friends="list">{friends.length > 0 ? t('yours') + friends.join(' · ') : t('none')}</p>
    </section>
  );
}
