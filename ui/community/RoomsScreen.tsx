// The rooms screen (route `rooms`): the lobby, or the room the student is in; the sign-in card
// while no account is stored or after the service refused the stored one.
import { useRef, useState } from 'react';
import { hasCore } from '../practice/audio/bridge';
import { translate } from '../practice/strings';
import { PageHead } from '../practice/widgets/PageHead';
import { callWithAccount } from './accountStore';
import { Lobby } from './Lobby';
import { RoomView } from './RoomView';
import { readRoom, type Room } from './rooms';
import type { ServiceResult } from './service';
import { SignInCard } from './SignInCard';
import { useAccountState } from './useAccount';

const t = (key: string) => translate(`community.rooms.${key}`);

function Rooms() {
  const account = useAccountState();
  const [room, setRoom] = useState<Room | undefined>(undefined);
  const [error, setError] = useState<string | undefined>(undefined);
  // A leave the service refused with the stored account: sent again once the student signs in,
  // so that the room does not keep a member who has gone.
  const unfinishedLeave = useRef<string | undefined>(undefined);

  const failed = (result: ServiceResult) => {
    if (!result.ok) setError(result.message);
  };
  const entered = (result: ServiceResult) => {
    const next = result.ok ? readRoom(result.value) : undefined;
    if (next) setRoom(next);
    else failed(result);
  };
  const leave = async (code: string) => {
    setRoom(undefined);
    const result = await callWithAccount('room_leave', { code });
    if (!result.ok && (result.failure === 'auth' || result.failure === 'revoked')) unfinishedLeave.current = code;
  };
  const signedIn = () => {
    setError(undefined);
    const code = unfinishedLeave.current;
    unfinishedLeave.current = undefined;
    if (code !== undefined) callWithAccount('room_leave', { code }).catch(() => undefined);
  };

  if (account === undefined) return null;
  // The service refusing the stored account, whichever command it answered, ends here: the room
  // held stays held and comes back after the new sign-in.
  if (account.record === null || account.refusal !== undefined) {
    return <SignInCard message={account.refusal} onSignedIn={signedIn} />;
  }
  return (
    <>
      {error && <div className="notice warning" role="alert" data-rooms="error">{error}</div>}
      {room
        ? <RoomView key={room.code} initial={room} onFailure={failed} onLeave={() => void leave(room.code)} />
        : <Lobby onResult={entered} onError={setError} />}
    </>
  );
}

export function RoomsScreen() {
  return (
    <div className="screen" data-screen="rooms">
      <PageHead title={t('title')} subtitle={t('subtitle')} />
      {hasCore() ? <Rooms /> : <div className="notice warning">{t('needsApp')}</div>}
    </div>
  );
}
