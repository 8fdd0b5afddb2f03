// Watching a graded note again: a short loop of the take's film around it, at full, half or
// quarter speed, mirrored like the live view. Only the frame on show is decoded.
// Exports: ReplayPlayer.
import { useEffect, useRef, useState } from 'react';
import { localDigits } from '../../model/arabicText';
import { translate } from '../../practice/strings';
import { frameAt, INITIAL_SPEED, loopPosition, REPLAY_SPEEDS, type ReplayFrame, type ReplaySpan } from './replay';

interface ReplayPlayerProps {
  frames: readonly ReplayFrame<Blob>[];
  span: ReplaySpan;
  label: string;
  onClose: () => void;
}

const speedLabel = (speed: number): string => (speed === 1 ? translate('vision.replay.full') : `×${localDigits(String(speed))}`);

/** Seconds of playing time, standing still while paused. */
function usePlayingClock(playing: boolean): () => number {
  const [clock] = useState(() => ({ before: 0, since: performance.now(), playing: true }));
  useEffect(() => {
    if (playing === clock.playing) return;
    if (playing) clock.since = performance.now();
    else clock.before += (performance.now() - clock.since) / 1000;
    clock.playing = playing;
  }, [playing, clock]);
  const [read] = useState(() => () => clock.before + (clock.playing ? (performance.now() - clock.since) / 1000 : 0));
  return read;
}

/** The frame on show as a displayable image. A replaced frame's address is released only once
 *  its successor has loaded: released earlier, an image still decoding it would break. */
function useShownFrame(frames: readonly ReplayFrame<Blob>[]) {
  const current = useRef<{ index: number; url: string | null }>({ index: -1, url: null });
  const replaced = useRef<string[]>([]);
  const [shown, setShown] = useState(current.current);
  const release = () => {
    for (const url of replaced.current.splice(0)) URL.revokeObjectURL(url);
  };
  useEffect(() => () => {
    for (const url of [...replaced.current, current.current.url]) if (url) URL.revokeObjectURL(url);
  }, []);
  const show = (index: number) => {
    if (index === current.current.index) return;
    if (current.current.url) replaced.current.push(current.current.url);
    current.current = { index, url: index < 0 ? null : URL.createObjectURL(frames[index].frame) };
    setShown(current.current);
  };
  return { shown, show, release };
}

export function ReplayPlayer({ frames, span, label, onClose }: ReplayPlayerProps) {
  const [playing, setPlaying] = useState(true);
  const [speed, setSpeed] = useState<number>(INITIAL_SPEED);
  const elapsed = usePlayingClock(playing);
  const { shown, show, release } = useShownFrame(frames);
  const showNow = useRef(show);
  showNow.current = show;

  useEffect(() => {
    if (!playing) return;
    let handle = 0;
    const tick = () => {
      showNow.current(frameAt(frames, loopPosition(span, elapsed(), speed)));
      handle = requestAnimationFrame(tick);
    };
    handle = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(handle);
  }, [playing, speed, frames, span, elapsed]);

  const { url } = shown;
  return (
    <section className="replay-player" data-part="replay" data-playing={playing} data-speed={speed} data-frame={shown.index}>
      <header className="row">
        <strong className="accent">{label}</strong>
        <button type="button" data-action="close-replay" onClick={onClose}>{translate('vision.replay.close')}</button>
      </header>
      <div className="replay-picture">{url && <img src={url} alt="" onLoad={release} onError={release} />}</div>
      <div className="row replay-controls">
        <button type="button" data-action="toggle-replay" onClick={() => setPlaying(!playing)}>
          {translate(playing ? 'vision.replay.pause' : 'vision.replay.play')}
        </button>
        {REPLAY_SPEEDS.map((s) => (
          <button key={s} type="button" data-speed={s} aria-pressed={s === speed} className={s === speed ? 'chosen' : undefined} onClick={() => setSpeed(s)}>
            {speedLabel(s)}
          </button>
        ))}
        <span className="muted small">{translate('vision.replay.loops')}</span>
      </div>
    </section>
  );
}
