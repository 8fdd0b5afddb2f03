// The mirror panel: the camera picture with the hands' skeletons, the setup checklist and the
// status line, beside a play exercise or free play. The camera starts only from its own button.
// Exports: MirrorPanelProps, MirrorPanel.
import { useEffect, useRef, useState, type CSSProperties, type PointerEvent as ReactPointerEvent } from 'react';
import { instrumentById } from '../../model/instruments';
import { listen } from '../../practice/audio/bridge';
import type { Onset } from '../../practice/audio/audioEvents';
import type { GradeResult } from '../../practice/grading/gradeTake';
import { progressStore } from '../../practice/store/progressStore';
import { recordEvent, recordFrame, usageLogRecordsFrames, usageLogRunning } from '../../practice/store/usageLog';
import { translate } from '../../practice/strings';
import { useSettings } from '../../practice/widgets/useStore';
import { grantsInForce } from '../../community/accountStore';
import { useStoredAccount } from '../../community/useAccount';
import { videoJpeg } from '../assist/assist';
import { AssistBlock } from '../assist/AssistBlock';
import { browserVision } from '../capture/browserVision';
import { CameraSession, type CameraStatus } from '../capture/cameraSession';
import { runModelChoice } from '../capture/modelChoice';
import { clockSynced, clockUncertainty, startClockAlignment, toAudioTime } from '../capture/clockAlignment';
import type { ChecklistItem } from '../framing/framing';
import { useDeafnessCheck } from './deafnessCheck';
import { drawMirror } from './mirrorDrawing';
import { initialDisplay, MirrorPipeline, type MirrorDisplay, type ZoomAxes } from './mirrorPipeline';
import { mirrorProfile, type MirrorProfile } from '../framing/mirrorProfile';
import { dockFractions, neighbourSize, restingPlace } from './panelLayout';
import { FilmCamera } from '../zoom/film';
import type { ReplayFrame } from '../zoom/replay';
import { reportedFps, takeCapture, type MirrorNotes } from '../notes/takeNotes';
import { ZoomHeader, ZoomPicture, ZoomShowButton, type ZoomHand } from '../zoom/ZoomView';
import './mirror.css';
import type { VisionFrame } from '../types';

export interface MirrorPanelProps {
  /** A take is being recorded. */
  recording: boolean;
  /** The take's count-in runs: armed, not yet recording. */
  preRoll?: boolean;
  /** The onsets heard so far in this take. */
  getOnsets: () => readonly Onset[];
  getResult?: () => GradeResult | null;
  /** Called once when a recording stops, with the take's film for watching its notes again. */
  onNotes?: (notes: MirrorNotes, film: readonly ReplayFrame<Blob>[]) => void;
  /** Called when the hands have been playing a while in a recording and no onset has been heard. */
  onDeafness?: () => void;
  docked?: boolean;
  onDockedChange?: (docked: boolean) => void;
}

const REFRESH_MS = 250;
const DOCK_WIDTH_PX = 900;
const INTERACTIVE = 'button, a, input, select, textarea, [role="button"]';

function privacyNote(): string {
  if (usageLogRunning()) return translate(usageLogRecordsFrames() ? 'usage.recordingFrames' : 'usage.recording');
  return translate(grantsInForce().assist ? 'vision.privacyAssist' : 'vision.privacy');
}

function handsLine(display: MirrorDisplay, profile: MirrorProfile): string {
  if (display.hands === 0) return translate('vision.hands.none');
  if (!profile.handsAr) return translate('vision.hands.seen');
  return display.rolesKnown ? `${profile.handsAr.fretting} · ${profile.handsAr.picking}` : translate('vision.hands.unsure');
}

/**
 * The dock toggle's two diagonal arrows, drawn rather than written: the bundled Arabic face has no
 * such arrows, and a system fallback would differ from machine to machine.
 */
function DockIcon({ docked }: { docked: boolean }) {
  // Both arrows run corner to corner: top-left to bottom-right to dock, bottom-left to top-right to undock.
  const path = docked ? 'M3 13 L13 3 M3 13 h5 M3 13 v-5 M13 3 h-5 M13 3 v5' : 'M3 3 L13 13 M3 3 h5 M3 3 v5 M13 13 h-5 M13 13 v-5';
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true" data-icon={docked ? 'undock' : 'dock'}>
      <path d={path} fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" />
    </svg>
  );
}

function Checklist({ items }: { items: readonly ChecklistItem[] }) {
  return (
    <section className="mirror-setup" data-part="checklist">
      <h3>{translate('vision.setup.title')}</h3>
      <ul>
        {items.map(({ id, ok }) => (
          <li key={id} data-check={id} data-ok={ok}>
            <span className={ok ? 'tick ok' : 'tick'}>{ok ? '✓' : '•'}</span>{' '}
            {ok ? translate(`vision.setup.${id}`) : `${translate(`vision.setup.${id}`)} — ${translate(`vision.setup.${id}Fix`)}`}
          </li>
        ))}
      </ul>
      <p className="muted small">{translate('vision.setup.limits')}</p>
    </section>
  );
}

function StatusLine({ display, profile, docked }: { display: MirrorDisplay; profile: MirrorProfile; docked: boolean }) {
  const { line } = display;
  return (
    <p className="mirror-status" data-part="status" data-fps={Math.round(display.fps)}>
      <span className={line.good ? 'framing good' : 'framing bad'} data-framing={line.key}>
        {`${line.good ? '✓' : '✗'} ${translate(line.key)}`}
      </span>
      {!docked && <span className="hands-line" data-part="hands">{handsLine(display, profile)}</span>}
    </p>
  );
}

/** Where the docked card rests and how it is dragged; the drop is saved as fractions of the free space. */
function useDockDrag(docked: boolean, card: React.RefObject<HTMLElement | null>, dockX: number, dockY: number) {
  const [size, setSize] = useState<{ width: number; height: number } | null>(null);
  const [drag, setDrag] = useState<{ dx: number; dy: number; left: number; top: number } | null>(null);
  const [windowSize, setWindowSize] = useState({ width: window.innerWidth, height: window.innerHeight });

  useEffect(() => {
    if (!docked) {
      setDrag(null);
      setSize(null);
      return;
    }
    const measure = () => {
      setWindowSize({ width: window.innerWidth, height: window.innerHeight });
      const rect = card.current?.getBoundingClientRect();
      if (rect) setSize({ width: rect.width, height: rect.height });
    };
    measure();
    window.addEventListener('resize', measure);
    return () => window.removeEventListener('resize', measure);
  }, [docked, card]);

  const place = drag ?? (size ? restingPlace(dockX, dockY, windowSize, size) : null);
  const onPointerDown = (e: ReactPointerEvent<HTMLElement>) => {
    if (!docked || !card.current || (e.target as Element).closest(INTERACTIVE)) return;
    const rect = card.current.getBoundingClientRect();
    setDrag({ dx: e.clientX - rect.left, dy: e.clientY - rect.top, left: rect.left, top: rect.top });
    e.currentTarget.setPointerCapture(e.pointerId);
  };
  const onPointerMove = (e: ReactPointerEvent<HTMLElement>) => {
    if (drag) setDrag({ ...drag, left: e.clientX - drag.dx, top: e.clientY - drag.dy });
  };
  const onPointerUp = () => {
    if (!drag || !card.current) return;
    const rect = card.current.getBoundingClientRect();
    const win = { width: window.innerWidth, height: window.innerHeight };
    progressStore.updateSettings(dockFractions(drag.left, drag.top, win, { width: rect.width, height: rect.height }));
    setSize({ width: rect.width, height: rect.height });
    setDrag(null);
  };
  return { place, dragging: drag !== null, handlers: { onPointerDown, onPointerMove, onPointerUp, onPointerCancel: onPointerUp } };
}

export function MirrorPanel({ recording, preRoll = false, getOnsets, getResult, onNotes, onDeafness, docked: hostDocked, onDockedChange }: MirrorPanelProps) {
  const settings = useSettings();
  // Re-rendered when the account changes: the privacy line depends on the assist grant.
  useStoredAccount();
  const profile = mirrorProfile(instrumentById(settings.instrumentId));
  const pipeline = useRef<MirrorPipeline | null>(null);
  pipeline.current ??= new MirrorPipeline(profile);
  pipeline.current.profile = profile;
  const session = useRef<CameraSession | null>(null);
  const canvas = useRef<HTMLCanvasElement | null>(null);
  const card = useRef<HTMLElement | null>(null);
  const latest = useRef<MirrorDisplay | null>(null);
  const [status, setStatus] = useState<CameraStatus>({ state: 'idle' });
  const [shown, setShown] = useState<MirrorDisplay | null>(null);
  const [ownDocked, setOwnDocked] = useState(false);
  // The last take's verdict and what it found, on the card for tests: a usable take with nothing to
  // say shows nothing, and a finding under its showing threshold is not shown.
  const [lastTake, setLastTake] = useState<MirrorNotes | null>(null);
  const docked = hostDocked ?? ownDocked;
  const setDocked = onDockedChange ?? setOwnDocked;
  const running = status.state === 'running';
  const armed = recording || preRoll;
  const dock = useDockDrag(docked && running, card, settings.dockX, settings.dockY);
  const film = useRef<FilmCamera | null>(null);
  film.current ??= new FilmCamera();
  const zoomAxes = useRef<ZoomAxes>({ fretting: null, picking: null });
  const [zoomHand, setZoomHand] = useState<ZoomHand>('fretting');
  // The host's latest callbacks, read when a recording stops rather than captured at start.
  const host = useRef({ getOnsets, getResult, onNotes });
  host.current = { getOnsets, getResult, onNotes };
  useDeafnessCheck(recording, () => pipeline.current!.deafSoFar(host.current.getOnsets().length), onDeafness);

  useEffect(() => {
    startClockAlignment((deliver) => listen('audio://pitch-frame', deliver));
    return () => {
      session.current?.stop();
      session.current = null;
    };
  }, []);

  useEffect(() => {
    const notes = pipeline.current!.take(recording, preRoll, session.current !== null,
      () => ({ result: host.current.getResult?.() ?? null, onsets: host.current.getOnsets() }));
    if (recording) film.current!.recorder.clear();
    if (!notes) return;
    const samples = pipeline.current!.takeSamples();
    if (notes.usable) {
      recordEvent('takeEnded', {
        usable: true, fps: reportedFps(samples.quality), strokes: samples.picks.length, fretting: samples.fretting.length,
        onsets: host.current.getOnsets().length, clockSynced: clockSynced(),
      });
    }
    const reported = usageLogRunning()
      ? { ...notes, capture: takeCapture(samples, { uncertainty: clockUncertainty(), synced: clockSynced() }) }
      : notes;
    setLastTake(reported);
    host.current.onNotes?.(reported, [...film.current!.recorder.frames]);
  }, [recording, preRoll]);

  useEffect(() => {
    if (!running) return;
    const timer = setInterval(() => setShown(latest.current), REFRESH_MS);
    return () => clearInterval(timer);
  }, [running]);

  const onFrame = (camera: CameraSession, frame: VisionFrame) => {
    const video = camera.element;
    if (video && canvas.current) drawMirror(canvas.current, video, frame.hands);
    const outcome = pipeline.current!.frame(frame, performance.now(), () => camera.sampleLuminance());
    latest.current = outcome.display;
    zoomAxes.current = outcome.zoom;
    if (outcome.recorded && video) {
      recordFrame(video, outcome.recorded);
      // Frames before the clocks align carry the page's time, which no note's time can be found in.
      if (frame.synced) film.current!.shoot(video, frame.t);
    }
  };

  const switchOn = () => {
    if (session.current) return;
    const camera: CameraSession = new CameraSession({
      onFrame: (frame) => onFrame(camera, frame),
      onStatus: (next) => {
        if (session.current !== camera) return;
        setStatus(next);
        // An unavailable session is never restarted: the button makes a fresh one.
        if (next.state === 'unavailable') session.current = null;
      },
      toAudioTime,
      choice: runModelChoice,
    }, browserVision);
    session.current = camera;
    void camera.start();
  };

  const switchOff = () => {
    const camera = session.current;
    session.current = null;
    camera?.stop();
    pipeline.current!.reset();
    zoomAxes.current = { fretting: null, picking: null };
    latest.current = null;
    setShown(null);
    setStatus({ state: 'idle' });
  };

  const resize = (step: -1 | 1) => {
    const next = neighbourSize(settings.mirrorSize, step);
    if (next !== null) progressStore.updateSettings({ mirrorSize: next });
  };

  const floating = docked && running;
  const style: CSSProperties | undefined = floating
    ? { width: `min(${Math.round(settings.mirrorSize * DOCK_WIDTH_PX)}px, 80vw)`, ...(dock.place ?? {}) }
    : undefined;
  const display = shown ?? initialDisplay(profile.roles);
  const on = session.current !== null && (status.state === 'starting' || running);

  return (
    <section ref={card} className="card mirror-panel" data-mirror={status.state} data-docked={floating}
      data-dragging={dock.dragging} data-placed={dock.place !== null} style={style}
      data-take={lastTake ? (lastTake.usable ? 'usable' : 'unusable') : undefined} data-strokes-seen={lastTake?.fusion?.gesturesSeen}
      data-proven={lastTake?.fusion?.proven} data-drift={lastTake?.usable ? lastTake.driftPalms.toFixed(2) : undefined}
      data-findings={lastTake?.fusion?.findings.map((f) => `${f.kind}:${f.noteIndices.join(' ')}`).join(';')}>
      <header className="mirror-head" {...(floating ? dock.handlers : {})}>
        <div>
          <h2>{translate('vision.title')}</h2>
          {!floating && <p className="muted small" data-part="privacy">{privacyNote()}</p>}
        </div>
        <div className="row mirror-buttons">
          {running && (
            <>
              <button type="button" title={translate('vision.smaller')} aria-label={translate('vision.smaller')}
                disabled={neighbourSize(settings.mirrorSize, -1) === null} onClick={() => resize(-1)}>−</button>
              <button type="button" title={translate('vision.bigger')} aria-label={translate('vision.bigger')}
                disabled={neighbourSize(settings.mirrorSize, 1) === null} onClick={() => resize(1)}>+</button>
              <button type="button" data-action="dock" title={translate(docked ? 'vision.undock' : 'vision.dock')}
                aria-label={translate(docked ? 'vision.undock' : 'vision.dock')} onClick={() => setDocked(!docked)}>
                <DockIcon docked={docked} />
              </button>
            </>
          )}
          <button type="button" data-action={on ? 'disable' : 'enable'} onClick={on ? switchOff : switchOn}>
            {translate(on ? 'vision.disable' : 'vision.enable')}
          </button>
        </div>
      </header>
      {status.state === 'unavailable' && (
        <div className="notice warning" role="status" data-reason={status.reason}>{translate(`vision.unavailable.${status.reason}`)}</div>
      )}
      {status.state === 'starting' && <p className="muted">{translate('vision.starting')}</p>}
      {status.state === 'idle' && <p className="muted small">{translate('vision.settingsHelp')}</p>}
      {running && (
        <>
          <div className="mirror-view"><canvas ref={canvas} /></div>
          {settings.zoomShown ? (
            <div className="mirror-zoom" data-part="zoom">
              <ZoomHeader profile={profile} hand={zoomHand} onSwap={() => setZoomHand(zoomHand === 'fretting' ? 'picking' : 'fretting')} />
              <ZoomPicture video={() => session.current?.element ?? null} axes={() => zoomAxes.current[zoomHand]} reach={settings.zoomReach} />
            </div>
          ) : <ZoomShowButton />}
          {!armed && !floating && (
            <>
              <Checklist items={display.checklist} />
              <AssistBlock items={display.checklist} surface={() => session.current?.element ?? null} encode={videoJpeg}
                quality={() => pipeline.current!.takeSamples().quality} instrument={settings.instrumentId} />
            </>
          )}
          <StatusLine display={display} profile={profile} docked={floating} />
        </>
      )}
    </section>
  );
}
