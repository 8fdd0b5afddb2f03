// Playing a card's notes one after another: each sounds for a while and the next starts a little
// later, so neighbouring notes never blur into one.
import { playTone } from '../../audio/bridge';

export const listenNoteMillis = 520;
export const listenEveryMillis = 560;
export const registerNoteMillis = 700;

type Play = (qIndex: number, millis: number) => Promise<void>;

/** Starts the sequence; the returned function cancels the notes not yet started. */
export function playSequence(qIndices: readonly number[], play: Play = playTone): () => void {
  const ignore = () => undefined; // a tone that cannot sound is reported by the audio status
  const timers = qIndices.map((q, i) => setTimeout(() => void play(q, listenNoteMillis).catch(ignore), i * listenEveryMillis));
  return () => timers.forEach(clearTimeout);
}

export function playOne(qIndex: number, millis = registerNoteMillis, play: Play = playTone): void {
  void play(qIndex, millis).catch(() => undefined);
}
