// Which of the two hand-landmark bundles the mirror runs, chosen by what a detection costs on this
// machine. The full bundle's landmarks are a little steadier, but on a laptop without a GPU it costs
// 55–70 ms a frame with two hands, under the framing's 15 frames a second; the lite one costs about
// half. The mirror starts on the lite bundle, moves to the full one only when the lite one is so
// cheap that the full one should fit, and comes back for the rest of the run as soon as the full
// one's measured cost would hold the frame rate near the floor.
export type HandModel = 'full' | 'lite';

export const MODEL_PATHS: Readonly<Record<HandModel, string>> = {
  full: '/vision/hand_landmarker.task',
  lite: '/vision/hand_landmarker_lite.task',
};

// The first detections after a bundle loads pay for the runtime's warm-up, and are not judged.
const WARM_UP = 5;
const WINDOW = 30;
// The full bundle costs about 2.1 times the lite one: below this the full one should stay under the
// budget with room to spare.
export const UPGRADE_BELOW_MS = 15;
// Beyond this the full bundle leaves less than 20 frames a second once the page's own work is added.
export const FULL_BUDGET_MS = 40;

const median = (values: readonly number[]): number => [...values].sort((a, b) => a - b)[values.length >> 1];

export class ModelChoice {
  private costs: number[] = [];
  private skipped = 0;
  private fullRuledOut = false;

  /** `adaptive` false holds the first model whatever it costs. */
  constructor(private model: HandModel = 'lite', private readonly adaptive = true) {}

  get current(): HandModel {
    return this.model;
  }

  /** One two-hand detection's cost with the current model; the model to move to, or null to stay. */
  record(costMs: number): HandModel | null {
    if (!this.adaptive) return null;
    if (this.skipped < WARM_UP) {
      this.skipped++;
      return null;
    }
    this.costs.push(costMs);
    if (this.costs.length < WINDOW) return null;
    const typical = median(this.costs);
    this.costs = [];
    if (this.model === 'lite' && !this.fullRuledOut && typical <= UPGRADE_BELOW_MS) return 'full';
    if (this.model === 'full' && typical > FULL_BUDGET_MS) {
      this.fullRuledOut = true;
      return 'lite';
    }
    return null;
  }

  /** The move asked for by `record` is done: judge the new model afresh. */
  changed(model: HandModel): void {
    this.model = model;
    this.costs = [];
    this.skipped = 0;
  }

  /** The other model could not be loaded: stay, and do not ask for the full one again. */
  refused(model: HandModel): void {
    if (model === 'full') this.fullRuledOut = true;
    this.costs = [];
  }
}

/** One choice for the application's run, so that a camera switched on again starts on what was learnt. */
export const runModelChoice = new ModelChoice();
