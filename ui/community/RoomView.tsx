// Inside a room: who is in it and what they play now, the shared countdown, and the exercise
// once the countdown ends.
import { useRef, useState } from 'react';
import { instrumentById } from '../model/instruments';
import { defaultSpelling, noteLabel } from '../model/notes';
import { PlayExercise } from '../practice/play/PlayExercise';
import { translate } from '../practice/strings';
import { useSettings } from '../practice/widgets/useStore';
import { callWithAccount } from './accountStore';
import { playExercisesFor } from './Lobby';
import { useCountdown, useDefaultMicrophone, useReading, useRoomPolling } from './roomHooks';
import { clockOffset, memberRows, readRoom, type Room, type Row } from './rooms';
import type { ServiceResult } from './service';

const t = (key: string, values?: Record<string, string | number>) => translate(`community.rooms.${key}`, values);

function MemberRow({ row }: { row: Row }) {
  const { member, rank } = row;
  return (
    <div className={member.present ? 'room-member' : 'room-member absent'} data-member={member.username}>
      {rank !== undefined && <span className="room-rank" data-rank={rank}>{rank}</span>}
      <span>{member.nameAr}</span>
      <span className="muted">{' · '}{instrumentById(member.instrumentId).nameAr}</span>
      <span data-note>{member.qIndex === undefined ? '—' : noteLabel(defaultSpelling(member.qIndex))}</span>
      {member.score !== undefined && <strong data-score>{member.score}</strong>}
    </div>
  );
}

interface RoomViewProps {
  initial: Room;
  onFailure: (result: ServiceResult) => void;
  onLeave: () => void;
}

export function RoomView({ initial, onFailure, onLeave }: RoomViewProps) {
  const { refA4, instrumentId } = useSettings();
  const [room, setRoom] = useState(initial);
  const [listening, setListening] = useState(false);
  // The records of room_create and room_join leave the offset at 0 until a poll answers.
  const offset = useRef(0);
  const reading = useReading(refA4);
  const exercise = playExercisesFor(instrumentId).find((e) => e.id === room.exerciseId);
  const take = (next: Room) => {
    offset.current = clockOffset(next.serverNow, Date.now());
    setRoom(next);
  };
  useRoomPolling(room.code, reading, take, onFailure);
  const { left, started } = useCountdown(room.startsAt, offset, () => {
    if (!exercise) setListening(true);
  });
  const running = started && exercise !== undefined;
  useDefaultMicrophone(listening && !running);

  const start = async () => {
    const result = await callWithAccount('room_start', { code: room.code, inSeconds: 6 });
    const next = result.ok ? readRoom(result.value) : undefined;
    if (next) take(next);
    else if (!result.ok) onFailure(result);
  };
  const leave = () => {
    callWithAccount('room_leave', { code: room.code }).catch(() => undefined);
    onLeave();
  };
  const reportScore = (score: number) => {
    callWithAccount('room_poll', { code: room.code, score }).catch(() => undefined);
  };
  return (
    <>
      <section className="card" data-card="room" data-room={room.code}>
        <h2>{t('room', { code: room.code })}</h2>
        <p className="muted">{t('host', { host: room.host })}</p>
        {left !== undefined && left > 0 && <div className="notice warning room-countdown" data-countdown={left}>{t('startsIn', { seconds: left })}</div>}
        <div className="room-members">{memberRows(room).map((row) => <MemberRow key={row.member.username} row={row} />)}</div>
        <div className="row">
          {room.youAreHost && room.kind !== 'free' && <button type="button" onClick={() => void start()}>{t('start')}</button>}
          <button type="button" className={listening ? undefined : 'primary'} aria-pressed={listening}
            onClick={() => setListening((on) => !on)}>{listening ? t('stopListening') : t('listen')}</button>
          <button type="button" onClick={leave}>{t('leave')}</button>
        </div>
        <p className="muted small">{t('selfOnly')}</p>
        {room.exerciseId !== undefined && !exercise && <div className="notice warning" data-room="missing-exercise">{t('missingExercise')}</div>}
      </section>
      {running && <PlayExercise key={room.startsAt} exercise={exercise} onScored={reportScore} />}
    </>
  );
}
