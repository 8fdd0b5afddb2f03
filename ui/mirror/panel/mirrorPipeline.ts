// The mirror panel's work on every camera frame and at the edges of a take, kept apart from the
// panel's drawing so that it can be driven by synthetic frames.
import { FramingMonitor, framingLine, setupChecklist, type ChecklistItem, type FramingLine } from '../framing/framing';
import { handAxes, handCentre, palmCentre, palmWidth, pickPoint, INDEX_MCP, MIDDLE_MCP, PINKY_MCP, RING_MCP, WRIST } from '../capture/geometry';
import { HandTracker } from '../capture/handTracker';
import type { MirrorProfile } from '../framing/mirrorProfile';
import { HandRoleDecider, neckAxis, type HandRoles } from '../framing/roles';
import { deafSoFar, endOfTake, type CollectedTake, type MirrorNotes, type TakeHeard } from '../notes/takeNotes';
import type { FrettingSample, HandAxes, PickSample, Point, VisionFrame } from '../types';

export const LIGHT_EVERY_MS = 500;

export interface MirrorDisplay {
  line: FramingLine;
  hands: number;
  rolesKnown: boolean;
  checklist: ChecklistItem[];
  neckAxis: Point | null;
  /** The camera session's smoothed rate of processed frames. */
  fps: number;
}

export interface ZoomAxes {
  fretting: HandAxes | null;
  picking: HandAxes | null;
}

export interface FrameOutcome {
  display: MirrorDisplay;
  zoom: ZoomAxes;
  /** Diagnostic fields for the usage log, present only for frames of a recording take. */
  recorded: Record<string, unknown> | null;
}

/** What the panel shows before the first refresh: nothing seen yet. */
export function initialDisplay(namesHands: boolean): MirrorDisplay {
  const monitor = new FramingMonitor();
  return {
    line: framingLine(false, monitor.verdict()),
    hands: 0,
    rolesKnown: false,
    checklist: setupChecklist(monitor.quality(), false, 0, false, namesHands),
    neckAxis: null,
    fps: 0,
  };
}

const round = (v: number, places: number): number => Math.round(v * 10 ** places) / 10 ** places;
const DIAGNOSTIC_POINTS = [WRIST, INDEX_MCP, MIDDLE_MCP, RING_MCP, PINKY_MCP];

export class MirrorPipeline {
  private readonly tracker = new HandTracker();
  private readonly monitor = new FramingMonitor();
  private readonly decider = new HandRoleDecider();
  private lastLightAt = Number.NEGATIVE_INFINITY;
  private armed = false;
  private recording = false;
  private fretting: FrettingSample[] = [];
  private picks: PickSample[] = [];
  private lastNeck: Point | null = null;
  private neckSeen = false;
  private good = 0;
  private total = 0;
  private playStart: number | null = null;

  constructor(public profile: MirrorProfile) {}

  /** One processed camera frame at `nowMs` on the UI clock; `measureLight` is asked at most every 500 ms of it. */
  frame(frame: VisionFrame, nowMs: number, measureLight: () => number | null): FrameOutcome {
    this.tracker.update(frame.hands, frame.t);
    const roles = this.decider.update(this.tracker.histories());
    const axis = neckAxis(roles);
    if (axis) {
      this.lastNeck = axis;
      this.neckSeen = true;
    }
    const handScale = roles.known && roles.fretting ? palmWidth(roles.fretting) : 0;
    let light: number | null = null;
    if (nowMs - this.lastLightAt >= LIGHT_EVERY_MS) {
      light = measureLight();
      this.lastLightAt = nowMs;
    }
    // The rate is measured on the UI clock, which every frame has: a frame's own time switches to
    // the engine clock when listening begins, and a window spanning both clocks has no rate.
    this.monitor.push(nowMs / 1000, frame.hands.length > 0, handScale, light);
    const display = this.display(frame, roles, axis);
    if (this.armed) this.sample(frame, roles);
    const recorded = this.recording ? this.record(frame, roles.known) : null;
    return {
      display,
      zoom: {
        fretting: roles.fretting && handAxes(roles.fretting),
        picking: roles.picking && handAxes(roles.picking),
      },
      recorded,
    };
  }

  /** Follows the host's take state; returns the notes when a recording has just stopped. */
  take(recording: boolean, preRoll: boolean, attempted: boolean, heard: () => TakeHeard): MirrorNotes | null {
    const wasRecording = this.recording;
    if ((recording || preRoll) && !this.armed) this.arm();
    this.armed = recording || preRoll;
    this.recording = recording;
    if (recording && !wasRecording) this.playStart = this.picks.length > 0 ? this.picks[this.picks.length - 1].t : null;
    if (!recording && wasRecording) {
      const samples = { ...this.takeSamples(), neckAxis: this.neckSeen ? this.lastNeck : null };
      return endOfTake({ attempted, good: this.good, total: this.total }, heard(), samples, this.profile);
    }
    return null;
  }

  /** The early alarm, asked once a few seconds into a recording: hands playing, nothing heard. */
  deafSoFar(onsetsHeard: number): boolean {
    return deafSoFar(this.profile, onsetsHeard, { good: this.good, total: this.total }, { fretting: this.fretting, picks: this.picks });
  }

  get takeArmed(): boolean {
    return this.armed;
  }

  /** What the take collected, for the drift and fusion stage and for diagnostics. */
  takeSamples(): CollectedTake {
    return {
      fretting: this.fretting, picks: this.picks, playStart: this.playStart,
      neckAxis: this.lastNeck, neckSeen: this.neckSeen, good: this.good, total: this.total,
      quality: this.monitor.quality(),
    };
  }

  reset(): void {
    this.tracker.reset();
    this.monitor.reset();
    this.decider.reset();
  }

  private arm(): void {
    this.fretting = [];
    this.picks = [];
    this.neckSeen = false;
    this.good = 0;
    this.total = 0;
    this.playStart = null;
  }

  private display(frame: VisionFrame, roles: HandRoles, axis: Point | null): MirrorDisplay {
    const warm = this.monitor.warm;
    return {
      line: framingLine(warm, this.monitor.verdict()),
      hands: frame.hands.length,
      rolesKnown: roles.known,
      checklist: setupChecklist(this.monitor.quality(), roles.known, frame.hands.length, warm, this.profile.roles),
      neckAxis: axis ?? this.lastNeck,
      fps: frame.fps,
    };
  }

  private sample(frame: VisionFrame, roles: HandRoles): void {
    if (!this.profile.measurements || !roles.known) return;
    const centre = roles.fretting && palmCentre(roles.fretting);
    const hand = roles.fretting && handCentre(roles.fretting);
    const width = roles.fretting ? palmWidth(roles.fretting) : 0;
    if (centre && hand && width >= 1e-6) this.fretting.push({ t: frame.t, centre, palmWidth: width, hand });
    const point = frame.synced && roles.picking ? pickPoint(roles.picking) : null;
    if (point) this.picks.push({ t: frame.t, point });
  }

  private record(frame: VisionFrame, rolesKnown: boolean): Record<string, unknown> {
    const warm = this.monitor.warm;
    const verdict = this.monitor.verdict();
    this.total += 1;
    if (warm && verdict.ok) this.good += 1;
    const q = this.monitor.quality();
    return {
      audioT: frame.t,
      synced: frame.synced,
      fps: Math.round(frame.fps),
      rolesKnown,
      framing: !warm ? 'warming' : verdict.ok ? 'ok' : verdict.primary,
      quality: { detectionRate: round(q.detectionRate, 3), handScale: round(q.handScale, 3), luminance: round(q.luminance, 3), fps: Math.round(q.fps) },
      hands: frame.hands.map((hand) => ({
        score: hand.score,
        lm: DIAGNOSTIC_POINTS.map((i) => {
          const p = hand.landmarks[i];
          return p ? [round(p.x, 4), round(p.y, 4)] : null;
        }),
      })),
    };
  }
}
