// @vitest-environment jsdom
import { afterEach, beforeEach, expect, it } from 'vitest';
import { resetAccountForTests } from '../../community/accountStore';
import { gradedEvent, telemetry } from '../../community/telemetryChannel';
import { installFakeCore, removeFakeCore } from '../testing/fakeCore';
import { startUp } from './startUp';

const account = { id: 'u1', username: 'samir', nameAr: 'سمير', issuedAt: 100, expiresAt: 4e12, grants: { assist: false, telemetry: true } };

beforeEach(() => {
  resetAccountForTests();
  telemetry.setTier('counters');
});
afterEach(() => {
  telemetry.setTier('off');
  removeFakeCore();
});

it('reads the stored account at start, so the first graded take of the run is counted', async () => {
  const posted = installFakeCore((m) => (m.command === 'credential_read' ? JSON.stringify({ raw: 'tok', account }) : null));
  await startUp();
  expect(posted.map((m) => m.command)).toEqual(['credential_read']);
  telemetry.reportEvent(gradedEvent('oud', 'ex1', 80));
  expect(telemetry.queued()).toHaveLength(1);
});
