// Follows hands from frame to frame by palm-centre proximity, so later stages see each hand's
// recent history rather than the landmarker's per-frame order, which swaps freely.
import { distance, palmCentre, palmWidth } from './geometry';
import type { HandDetection, Point } from '../types';

export const TRACK_WINDOW = 45;
export const TRACK_FORGET_SECONDS = 0.5;
const MATCH_RADIUS_PALMS = 2.5;
const FALLBACK_PALM_WIDTH = 0.1;

export interface HandTrack {
  id: number;
  history: HandDetection[];
  centre: Point;
  lastSeen: number;
}

export class HandTracker {
  private tracks: HandTrack[] = [];
  private nextId = 1;

  update(hands: readonly HandDetection[], t: number): void {
    const matched = new Set<HandTrack>();
    for (const detection of hands) {
      const centre = palmCentre(detection);
      if (!centre) continue;
      const width = palmWidth(detection) || FALLBACK_PALM_WIDTH;
      const nearest = this.nearestUnmatched(centre, matched);
      if (nearest && distance(nearest.centre, centre) < MATCH_RADIUS_PALMS * width) {
        nearest.history.push(detection);
        if (nearest.history.length > TRACK_WINDOW) nearest.history.shift();
        nearest.centre = centre;
        nearest.lastSeen = t;
        matched.add(nearest);
      } else {
        const track = { id: this.nextId++, history: [detection], centre, lastSeen: t };
        this.tracks.push(track);
        matched.add(track);
      }
    }
    this.tracks = this.tracks.filter((track) => t - track.lastSeen <= TRACK_FORGET_SECONDS);
  }

  histories(): HandDetection[][] {
    return this.tracks.map((track) => track.history);
  }

  ids(): number[] {
    return this.tracks.map((track) => track.id);
  }

  get count(): number {
    return this.tracks.length;
  }

  reset(): void {
    this.tracks = [];
  }

  private nearestUnmatched(centre: Point, matched: ReadonlySet<HandTrack>): HandTrack | null {
    let best: HandTrack | null = null;
    let bestDistance = Infinity;
    for (const track of this.tracks) {
      if (matched.has(track)) continue;
      const d = distance(track.centre, centre);
      // Strictly nearer only: on a tie the earlier-created track keeps the detection.
      if (d < bestDistance) {
        best = track;
        bestDistance = d;
      }
    }
    return best;
  }
}
