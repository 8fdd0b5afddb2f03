// Usage reports, sent only when the account holds the telemetry grant and the student chose a
// tier other than "off". Counter events are batched; a take is sent only on the student's press.

export type Tier = 'off' | 'counters' | 'contribute';
export type Sending = 'counters' | 'take';

export const tierKey = 'ludara.telemetry.tier.v1';
export const appVersion = '0.3.0';
export const queueLimit = 200;
export const flushMillis = 60_000;

/** What no payload ever carries, whatever the tier. */
export const neverSent = [
  'audio, in any form or encoding',
  'camera frames, at any size, under any consent',
  'the contents of saved melodies',
  'note sequences from free play or تلحين',
  'file paths, machine names, or anything identifying the device',
] as const;

export interface GradedEvent {
  kind: 'exercise.graded';
  instrumentId: string;
  exerciseId: string;
  score: number;
  appVersion: string;
  platform: 'darwin' | 'win32' | 'linux' | 'unknown';
}

export interface TakeRecord {
  instrumentId: string;
  exerciseId: string;
  consentedAt: string;
  frames: Array<{ t: number; f0: number | null; conf: number }>;
  onsets: Array<{ t: number; strength: number }>;
  score: number;
  appVersion: string;
}

export function readTier(stored: string | null | undefined): Tier {
  return stored === 'counters' || stored === 'contribute' ? stored : 'off';
}

export function permits(sending: Sending, tier: Tier, token: string | undefined): boolean {
  if (token === undefined || tier === 'off') return false;
  return sending === 'counters' || tier === 'contribute';
}

export interface TelemetryDeps {
  /** The telemetry token: a signed-in account whose telemetry grant is in force. */
  token(): string | undefined;
  loadTier(): string | null;
  saveTier(tier: Tier): void;
  send(token: string, payload: Record<string, unknown>): Promise<boolean>;
}

export function createTelemetry(deps: TelemetryDeps) {
  let queue: GradedEvent[] = [];
  let timer: ReturnType<typeof setTimeout> | undefined;

  const currentTier = (): Tier => {
    try {
      return readTier(deps.loadTier());
    } catch {
      return 'off';
    }
  };
  const may = (sending: Sending) => permits(sending, currentTier(), deps.token());

  function flush(): void {
    timer = undefined;
    if (queue.length === 0) return;
    const token = deps.token();
    if (!may('counters') || token === undefined) {
      queue = [];
      return;
    }
    const events = queue;
    queue = [];
    // A failed batch is lost: counters are a sample, not a ledger.
    deps.send(token, { what: 'counters', events }).catch(() => undefined);
  }

  return {
    currentTier,
    mayContribute: () => may('take'),
    queued: (): readonly GradedEvent[] => queue,
    reportEvent(event: GradedEvent): void {
      if (!may('counters')) return;
      queue.push(event);
      if (queue.length > queueLimit) queue = queue.slice(queue.length - queueLimit);
      timer ??= setTimeout(flush, flushMillis);
    },
    setTier(tier: Tier): void {
      try {
        deps.saveTier(tier);
      } catch {
        // A store that refuses keeps the previous tier; the card reads it back.
      }
      if (tier === 'off') queue = [];
    },
    async sendTake(take: TakeRecord): Promise<boolean> {
      const token = deps.token();
      if (!may('take') || token === undefined) return false;
      return deps.send(token, { what: 'take', take });
    },
  };
}

export type Telemetry = ReturnType<typeof createTelemetry>;
