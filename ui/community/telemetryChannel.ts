// The application's one telemetry channel: the tier in the page's storage, the token of the
// signed-in account, and `telemetry_send` through the Core.
import { noteRefusal, tokenForGrant } from './accountStore';
import { callService } from './service';
import { appVersion, createTelemetry, tierKey, type GradedEvent, type Tier } from './telemetry';
import { osFamily } from './update';

function storage(): Storage | undefined {
  return typeof localStorage === 'undefined' ? undefined : localStorage;
}

export const telemetry = createTelemetry({
  token: () => tokenForGrant('telemetry'),
  loadTier: () => storage()?.getItem(tierKey) ?? null,
  saveTier: (tier: Tier) => {
    if (tier === 'off') storage()?.removeItem(tierKey);
    else storage()?.setItem(tierKey, tier);
  },
  send: async (token, payload) => {
    const result = await callService('telemetry_send', { token, payload });
    noteRefusal(token, result);
    return result.ok;
  },
});

/** The counter event of a graded take that produced played notes. */
export function gradedEvent(instrumentId: string, exerciseId: string, score: number): GradedEvent {
  const platform = typeof navigator === 'undefined' ? 'unknown' : osFamily(navigator.userAgent);
  return { kind: 'exercise.graded', instrumentId, exerciseId, score, appVersion, platform };
}
