// @vitest-environment jsdom
// A room whose countdown has ended runs its play exercise; a finished take reports its score to
// the room once, in the same poll command that carries the live note.
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { notesOf } from '../model/catalogues';
import { emitLocal } from '../practice/audio/bridge';
import { simulatedFrames } from '../practice/audio/simulator';
import { progressStore } from '../practice/store/progressStore';
import { installFakeCore, removeFakeCore, type PostedCommand } from '../practice/testing/fakeCore';
import { loadAccount, resetAccountForTests } from './accountStore';
import { playExercisesFor } from './Lobby';
import { RoomView } from './RoomView';
import type { Room } from './rooms';

// The engraver needs a real browser; the room's take does not depend on it.
vi.mock('../model/views/StaffView', () => ({ StaffView: () => <div data-testid="staff" /> }));

// jsdom lays nothing out, so it has nothing to scroll; the graded screen asks for it all the same.
Element.prototype.scrollIntoView = () => undefined;

const exercise = playExercisesFor('oud').find((e) => e.metronome === undefined)!;
const record = { raw: 'tok-1', account: { id: 'u1', username: 'samir', nameAr: 'سمير', issuedAt: 1, expiresAt: 4_000_000_000, grants: {} } };

let posted: PostedCommand[];
// Every answer of the room carries the start and the exercise it was given; the countdown ended a second ago.
let startsAt: string;
let roomExerciseId: string;

function roomNow(): Room {
  return {
    code: 'ABCDE', host: 'samir', kind: 'challenge', exerciseId: roomExerciseId, youAreHost: false,
    members: [{ username: 'samir', nameAr: 'سمير', instrumentId: 'oud', qIndex: undefined, score: undefined, present: true }],
    startsAt, serverNow: new Date().toISOString(),
  };
}

const wait = (ms: number) => act(() => new Promise<void>((resolve) => setTimeout(resolve, ms)));

const reports = () => posted
  .filter((m) => m.command === 'room_poll' && 'score' in (m.args.body as Record<string, unknown>))
  .map((m) => m.args);

/** Plays the given quarter-tone steps as the Core would report them, all at once. */
function play(steps: readonly number[], centsOffsets?: readonly number[]) {
  act(() => {
    for (const { onset, ...frame } of simulatedFrames(steps, { centsOffsets })) {
      emitLocal('audio://pitch-frame', frame);
      if (onset) emitLocal('audio://onset', { t: frame.t, strength: 100 });
    }
  });
}

beforeEach(async () => {
  startsAt = new Date(Date.now() - 1000).toISOString();
  roomExerciseId = exercise.id;
  progressStore.resetStore();
  progressStore.updateSettings({ instrumentId: 'oud', mirror: false });
  resetAccountForTests();
  posted = installFakeCore((m) => {
    if (m.command === 'credential_read') return JSON.stringify(record);
    if (m.command === 'room_poll') return { ok: true, body: { room: roomNow() } };
    return null;
  });
  await loadAccount();
});
afterEach(() => {
  cleanup();
  removeFakeCore();
});

describe('RoomView', () => {
  const steps = notesOf(exercise).map((n) => n.qIndex);
  it.each([
    { name: 'in tune', cents: steps.map(() => 0) },
    { name: 'with every note 20 cents sharp', cents: steps.map(() => 20) },
  ])('reports the score of a take played $name once, with the score the take was given', async ({ cents }) => {
    render(<StrictMode><RoomView initial={roomNow()} onFailure={() => undefined} onLeave={() => undefined} /></StrictMode>);
    await wait(150);
    fireEvent.click(screen.getByText('🎙 ابدأ'));
    play(steps, cents);
    fireEvent.click(screen.getByText('■ إيقاف'));
    const scores = progressStore.attemptsFor(exercise.id).map((a) => a.score);
    expect(scores).toHaveLength(1);
    // Answers to the live polls keep coming after the take; none of them reports it again.
    await wait(1200);
    expect(screen.getByText('🎙 أعد المحاولة')).toBeTruthy();
    expect(reports()).toEqual([{ token: 'tok-1', body: { code: 'ABCDE', score: scores[0] } }]);
    // Grading a whole take in jsdom takes seconds on a loaded machine.
  }, 20_000);

  it('reports nothing before a take is graded', async () => {
    render(<StrictMode><RoomView initial={roomNow()} onFailure={() => undefined} onLeave={() => undefined} /></StrictMode>);
    await wait(150);
    fireEvent.click(screen.getByText('🎙 ابدأ'));
    play(steps.slice(0, 1));
    await wait(700);
    expect(posted.some((m) => m.command === 'room_poll')).toBe(true);
    expect(reports()).toEqual([]);
  });
});

describe('a room whose members play different instruments', () => {
  // The oud's exercise opened by the host, the student here on the violin; and one of a later version.
  it.each([
    { name: 'an exercise of another instrument runs here', exerciseId: 'u0-e8-play-do-major', runs: true },
    { name: 'an exercise this version lacks asks for an update and listens instead', exerciseId: 'u9-e1-later', runs: false },
  ])('$name', async ({ exerciseId, runs }) => {
    progressStore.updateSettings({ instrumentId: 'violin' });
    roomExerciseId = exerciseId;
    render(<RoomView initial={roomNow()} onFailure={() => undefined} onLeave={() => undefined} />);
    // Either the exercise's start button appears, or the microphone opens for the room instead.
    await waitFor(() => expect(screen.queryByText('🎙 ابدأ') !== null || posted.some((m) => m.command === 'start_listening')).toBe(true));
    await wait(150);
    expect(screen.queryByText('🎙 ابدأ') !== null).toBe(runs);
    expect(document.querySelector('[data-room="missing-exercise"]') !== null).toBe(!runs);
    expect(posted.some((m) => m.command === 'start_listening')).toBe(!runs);
  });
});
