// The application's one telemetry channel: the tier in the page's storage, the token of the
// signed-in account, and `telemetry_send` through the Core.
import { tokenForGrant } from './accountStore';
import { callService } from './service';
import { createTelemetry, tierKey, type Tier } from './telemetry';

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
  send: async (token, payload) => (await callService('telemetry_send', { token, payload })).ok,
});
