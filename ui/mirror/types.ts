// The records every stage of the mirror passes on, in one place that each stage imports and that
// imports none of them: hand geometry in normalised image coordinates, a processed camera frame,
// and the samples a take collects.

export interface Point {
  x: number;
  y: number;
}

export interface HandDetection {
  landmarks: readonly (Point | undefined)[];
  score: number;
}

export interface HandAxes {
  centre: Point;
  axisX: Point;
  axisY: Point;
  width: number;
  scale: number;
}

export interface VisionFrame {
  t: number;
  synced: boolean;
  fps: number;
  hands: HandDetection[];
}

/** The fretting hand in one frame of an armed take. */
export interface FrettingSample {
  t: number;
  centre: Point;
  palmWidth: number;
  /**
   * The mean of all the hand's landmarks: it wanders about a third as much as the palm centre
   * under the lighter model, so whether the fingers were still moving is read from it.
   */
  hand: Point;
}

/** The picking hand's pick point in one frame of an armed take, on the engine clock. */
export interface PickSample {
  t: number;
  point: Point;
}
