// The rooms screen (route `rooms`): the lobby, or the room the student is in; the sign-in card
// while no account is stored or after the service refused the stored one.
import { useState } from 'react';
import { hasCore } from '../practice/audio/bridge';
import { translate } from '../practice/strings';
import { PageHead } from '../practice/widgets/PageHead';
import { Lobby } from './Lobby';
import { RoomView } from './RoomView';
import { readRoom, type Room } from './rooms';
import type { ServiceResult } from './service';
import { SignInCard } from './SignInCard';
import { useStoredAccount } from './useAccount';

const t = (key: string) => translate(`community.rooms.${key}`);

function Rooms() {
  const account = useStoredAccount();
  const [room, setRoom] = useState<Room | undefined>(undefined);
  const [error, setError] = useState<string | undefined>(undefined);
  // Set when the service refused the stored account: the student signs in again.
  const [refused, setRefused] = useState<string | undefined>(undefined);

  const failed = (result: ServiceResult) => {
    if (result.ok) return;
    if (result.failure === 'revoked') {
      setRoom(undefined);
      setRefused(result.message);
    }
    setError(result.message);
  };
  const entered = (result: ServiceResult) => {
    const next = result.ok ? readRoom(result.value) : undefined;
    if (next) setRoom(next);
    else failed(result);
  };

  if (account === undefined) return null;
  if (account === null || refused !== undefined) {
    return <SignInCard message={refused} onSignedIn={() => {
      setRefused(undefined);
      setError(undefined);
    }} />;
  }
  return (
    <>
      {error && <div className="notice warning" role="alert" data-rooms="error">{error}</div>}
      {room
        ? <RoomView key={room.code} initial={room} onFailure={failed} onLeave={() => setRoom(undefined)} />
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
