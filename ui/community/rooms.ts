// The room as the service reports it, and the two things the view works out from it: the order
// of the members and the shared countdown on the local clock.
import { isRecord } from '../practice/store/jsonShape';

export type RoomKind = 'together' | 'challenge' | 'free';

export interface Member {
  username: string;
  nameAr: string;
  instrumentId: string;
  qIndex: number | undefined;
  score: number | undefined;
  present: boolean;
}

export interface Room {
  code: string;
  host: string;
  kind: RoomKind;
  exerciseId: string | undefined;
  members: Member[];
  youAreHost: boolean;
  startsAt: string | undefined;
  serverNow: string;
}

const text = (value: unknown, fallback = ''): string => (typeof value === 'string' ? value : fallback);
const finite = (value: unknown): number | undefined => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);

function readMember(value: unknown): Member | undefined {
  if (!isRecord(value) || typeof value.username !== 'string') return undefined;
  return {
    username: value.username,
    nameAr: text(value.nameAr),
    instrumentId: text(value.instrumentId, 'oud'),
    qIndex: finite(value.qIndex),
    score: finite(value.score),
    present: value.present === true,
  };
}

/** The `room` field of a room command's value, or undefined when there is none to hold. */
export function readRoom(value: unknown): Room | undefined {
  const room = isRecord(value) ? value.room : undefined;
  if (!isRecord(room) || typeof room.code !== 'string') return undefined;
  const kind = room.kind === 'challenge' || room.kind === 'free' ? room.kind : 'together';
  return {
    code: room.code,
    host: text(room.host),
    kind,
    exerciseId: typeof room.exerciseId === 'string' ? room.exerciseId : undefined,
    members: (Array.isArray(room.members) ? room.members : []).map(readMember).filter((m) => m !== undefined),
    youAreHost: room.youAreHost === true,
    startsAt: typeof room.startsAt === 'string' ? room.startsAt : undefined,
    serverNow: text(room.serverNow),
  };
}

export interface Row {
  member: Member;
  rank: number | undefined;
}

/** Rows in display order; a challenge ranks by score, highest first, keeping the service's order on ties. */
export function memberRows(room: Pick<Room, 'kind' | 'members'>): Row[] {
  if (room.kind !== 'challenge') return room.members.map((member) => ({ member, rank: undefined }));
  const ordered = [...room.members].sort((a, b) => (b.score ?? -1) - (a.score ?? -1));
  return ordered.map((member, index) => ({ member, rank: member.score === undefined ? undefined : index + 1 }));
}

/** Local clock minus the service's, in milliseconds; 0 when the service's time cannot be read. */
export function clockOffset(serverNow: string, localNowMillis: number): number {
  const server = Date.parse(serverNow);
  return Number.isNaN(server) ? 0 : localNowMillis - server;
}

/** Whole seconds left on the shared countdown, or undefined when there is no valid start time. */
export function remainingSeconds(startsAt: string | undefined, offsetMillis: number, localNowMillis: number): number | undefined {
  if (startsAt === undefined) return undefined;
  const start = Date.parse(startsAt);
  if (Number.isNaN(start)) return undefined;
  return Math.max(0, Math.ceil((start + offsetMillis - localNowMillis) / 1000));
}

/**
 * A typed room code as the service expects it. The code is shown spaced out, so spaces and dashes
 * typed or pasted with it are dropped, wherever they fall.
 */
export function normaliseCode(typed: string): string {
  return typed.replace(/[\s\-\u2010-\u2015\u2212]/gu, '').toUpperCase();
}
