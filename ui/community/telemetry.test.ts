import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { type GradedEvent, type Tier, type TakeRecord, createTelemetry, flushMillis, neverSent, permits, readTier } from './telemetry';

const event = (score: number): GradedEvent => ({
  kind: 'exercise.graded', instrumentId: 'oud', exerciseId: 'e1', score, appVersion: '0.3.0', platform: 'linux',
});
const take: TakeRecord = { instrumentId: 'oud', exerciseId: 'e1', consentedAt: '2026-01-01T00:00:00.000Z', frames: [], onsets: [], score: 80, appVersion: '0.3.0' };

function setup(tier: string | null, token: string | null = 'tok', accepted = true) {
  // null stands for no telemetry token; undefined would take the default.
  const state: { tier: string | null; token: string | undefined } = { tier, token: token ?? undefined };
  const sent: Array<Record<string, unknown>> = [];
  const telemetry = createTelemetry({
    token: () => state.token,
    loadTier: () => state.tier,
    saveTier: (t: Tier) => {
      state.tier = t === 'off' ? null : t;
    },
    send: async (_token, payload) => {
      sent.push(payload);
      return accepted;
    },
  });
  return { state, sent, telemetry };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('tiers and permission', () => {
  it.each([
    ['counters', 'counters'],
    ['contribute', 'contribute'],
    ['off', 'off'],
    ['Counters', 'off'],
    ['', 'off'],
    [null, 'off'],
  ])('stored %s reads as %s', (stored, tier) => {
    expect(readTier(stored)).toBe(tier);
  });

  it.each([
    ['counters', 'off', 'tok', false],
    ['counters', 'counters', 'tok', true],
    ['counters', 'contribute', 'tok', true],
    ['counters', 'counters', undefined, false],
    ['take', 'counters', 'tok', false],
    ['take', 'contribute', 'tok', true],
    ['take', 'contribute', undefined, false],
  ] as const)('%s in tier %s with token %s → %s', (sending, tier, token, allowed) => {
    expect(permits(sending, tier, token)).toBe(allowed);
  });

  it('a failing store reads as off', () => {
    const telemetry = createTelemetry({
      token: () => 'tok',
      loadTier: () => {
        throw new Error('storage refused');
      },
      saveTier: () => undefined,
      send: async () => true,
    });
    expect(telemetry.currentTier()).toBe('off');
  });

  it('the never-sent list holds five entries', () => {
    expect(neverSent).toHaveLength(5);
  });
});

describe('counter queue', () => {
  it('without the telemetry grant nothing is queued', () => {
    const { telemetry, sent } = setup('counters', null);
    telemetry.reportEvent(event(1));
    vi.advanceTimersByTime(flushMillis);
    expect([telemetry.queued().length, sent.length]).toEqual([0, 0]);
  });

  it('250 events in a minute: one batch of the last 200, 60 s after the first', () => {
    const { telemetry, sent } = setup('counters');
    for (let i = 0; i < 250; i += 1) {
      telemetry.reportEvent(event(i));
      vi.advanceTimersByTime(200);
    }
    vi.advanceTimersByTime(flushMillis - 250 * 200 - 1);
    expect(sent).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(sent).toHaveLength(1);
    const events = sent[0].events as GradedEvent[];
    expect([sent[0].what, events.length, events[0].score, events[199].score]).toEqual(['counters', 200, 50, 249]);
    vi.advanceTimersByTime(flushMillis * 2);
    expect(sent).toHaveLength(1);
  });

  it.each([
    ['switching to off empties the queue', (t: ReturnType<typeof setup>) => t.telemetry.setTier('off')],
    ['losing the grant before the flush discards it', (t: ReturnType<typeof setup>) => {
      t.state.token = undefined;
    }],
    ['a tier changed elsewhere to off discards it', (t: ReturnType<typeof setup>) => {
      t.state.tier = 'nonsense';
    }],
  ])('%s', (_name, change) => {
    const t = setup('counters');
    for (let i = 0; i < 10; i += 1) t.telemetry.reportEvent(event(i));
    change(t);
    vi.advanceTimersByTime(flushMillis);
    expect(t.sent).toHaveLength(0);
    expect(t.telemetry.queued()).toHaveLength(0);
  });

  it('events queued after a flush go into the next batch', () => {
    const { telemetry, sent } = setup('contribute');
    telemetry.reportEvent(event(1));
    vi.advanceTimersByTime(flushMillis);
    telemetry.reportEvent(event(2));
    vi.advanceTimersByTime(flushMillis);
    expect(sent.map((p) => (p.events as GradedEvent[]).map((e) => e.score))).toEqual([[1], [2]]);
  });

  it('setTier stores the choice, removing it for off', () => {
    const t = setup(null);
    t.telemetry.setTier('contribute');
    expect([t.state.tier, t.telemetry.currentTier()]).toEqual(['contribute', 'contribute']);
    t.telemetry.setTier('off');
    expect(t.state.tier).toBeNull();
  });
});

describe('contributing a take', () => {
  it.each([
    ['counters', 'tok', true, false, false],
    ['contribute', 'tok', true, true, true],
    ['contribute', 'tok', false, true, false],
    ['contribute', null, true, false, false],
  ] as const)('tier %s, token %s, service accepts %s: offered %s, sent %s', async (tier, token, accepted, offered, result) => {
    const { telemetry, sent } = setup(tier, token, accepted);
    expect(telemetry.mayContribute()).toBe(offered);
    expect(await telemetry.sendTake(take)).toBe(result);
    expect(sent).toEqual(offered ? [{ what: 'take', take }] : []);
  });
});
