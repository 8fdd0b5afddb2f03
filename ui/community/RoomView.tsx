// Inside a room: who is in it and what they play now, the shared countdown, and the exercise
// once the countdown ends.
import { useEffect, useMemo, useRef, useState } from 'react';
import { instrumentById } from '../model/instruments';
import { defaultSpelling, noteLabel } from '../model/notes';
import { curriculum } from '../practice/curriculum/shippedContent';
import { PlayExercise } from '../practice/play/PlayExercise';
import { translate } from '../practice/strings';
import { useSettings } from '../practice/widgets/useStore';
import { callWithAccount } from './accountStore';
import { roomExercise } from './roomExercise';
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

/** The room's kind, and the exercise it plays unless everyone plays freely. */
function RoomAbout({ room }: { room: Room }) {
  const title = room.exerciseId === undefined ? undefined : curriculum.exerciseById(room.exerciseId)?.titleAr;
  return (
    <div className="room-about" data-room="about">
      <p><strong>{t(`kinds.${room.kind}.name`)}</strong> <span className="muted">{t(`kinds.${room.kind}.explain`)}</span></p>
      {room.kind !== 'free' && title !== undefined && <p data-room="exercise">{t('exerciseIs', { title })}</p>}
    </div>
  );
}

type Stage = 'waitHost' | 'hostStarts' | 'counting' | 'play' | 'playFree' | 'free';

/** Where the room stands, for the line that tells the student what happens next. */
function stageOf(room: Room, left: number | undefined, started: boolean, hasExercise: boolean): Stage {
  if (room.kind === 'free') return 'free';
  if (left !== undefined && left > 0) return 'counting';
  if (started) return hasExercise ? 'play' : 'playFree';
  return room.youAreHost ? 'hostStarts' : 'waitHost';
}

function Guidance({ stage, host, listening }: { stage: Stage; host: string; listening: boolean }) {
  if (stage === 'counting' || (stage === 'free' && listening)) return null;
  const go = stage === 'play' || stage === 'playFree';
  const button = stage === 'play' ? `🎙 ${translate('exercise.start')}` : t('listen');
  return <p className={go ? 'notice warning room-go' : 'muted'} data-guide={stage}>{t(`guide.${stage}`, { host, button })}</p>;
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
  const exercise = useMemo(() => roomExercise(room.exerciseId, instrumentById(instrumentId)), [room.exerciseId, instrumentId]);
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
  const reportScore = (score: number) => {
    callWithAccount('room_poll', { code: room.code, score }).catch(() => undefined);
  };
  const stage = stageOf(room, left, started, exercise !== undefined);
  const exerciseBlock = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (running) exerciseBlock.current?.scrollIntoView({ block: 'start' });
  }, [running]);
  const rows = memberRows(room).map((row) => <MemberRow key={row.member.username} row={row} />);
  return (
    <>
      <section className="card" data-card="room" data-room={room.code}>
        <h2>{t('room', { code: room.code })}</h2>
        <p className="muted">{t('host', { host: room.host })}</p>
        <RoomAbout room={room} />
        {left !== undefined && left > 0 && <div className="notice warning room-countdown" data-countdown={left}>{t('startsIn', { seconds: left })}</div>}
        {!running && <Guidance stage={stage} host={room.host} listening={listening} />}
        {!running && <div className="room-members">{rows}</div>}
        <div className="row">
          {room.youAreHost && room.kind !== 'free' && <button type="button" onClick={() => void start()}>{t('start')}</button>}
          {/* While the exercise runs it has the microphone, and its own buttons say so. */}
          {!running && (
            <button type="button" className={listening ? undefined : 'primary'} aria-pressed={listening}
              onClick={() => setListening((on) => !on)}>{listening ? t('stopListening') : t('listen')}</button>
          )}
          <button type="button" onClick={onLeave}>{t('leave')}</button>
        </div>
        <p className="muted small">{t('selfOnly')}</p>
        {room.exerciseId !== undefined && !exercise && <div className="notice warning" data-room="missing-exercise">{t('missingExercise')}</div>}
      </section>
      {running && (
        // Brought into view when the countdown ends, with the line that says what to press. The
        // members ride along at the top while the exercise scrolls beneath, so the ranks stay in
        // view when a graded take brings its result up.
        <div className="room-exercise" ref={exerciseBlock}>
          <Guidance stage={stage} host={room.host} listening={listening} />
          <div className="room-members room-members-strip" data-room="members-strip">{rows}</div>
          <PlayExercise key={room.startsAt} exercise={exercise} onScored={reportScore} />
        </div>
      )}
    </>
  );
}
