// @vitest-environment jsdom
// The mirror panel's privacy line: it admits that a frame may leave only for an account that can ask the assist.
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeCore, removeFakeCore } from '../../practice/testing/fakeCore';
import { progressStore } from '../../practice/store/progressStore';
import { resetAccountForTests } from '../../community/accountStore';
import { MirrorPanel } from './MirrorPanel';

const record = (assist: boolean) =>
  JSON.stringify({ raw: 'tok', account: { id: 'u1', username: 'samir', issuedAt: 1, expiresAt: 4_000_000_000, grants: { assist } } });

beforeEach(() => {
  progressStore.resetStore();
  resetAccountForTests();
});
afterEach(() => {
  cleanup();
  removeFakeCore();
});

describe('the mirror panel privacy line', () => {
  it.each([
    { name: 'no account', keyring: null, line: 'الصورة لا تغادر جهازك ولا تُحفَظ' },
    { name: 'an account without the assist grant', keyring: record(false), line: 'الصورة لا تغادر جهازك ولا تُحفَظ' },
    { name: 'the assist grant', keyring: record(true), line: 'الصورة لا تُحفَظ — ولا تغادر جهازك إلا إطاراً واحداً حين تسأل المساعد الخارجي بنفسك' },
  ])('$name', async ({ keyring, line }) => {
    installFakeCore((m) => (m.command === 'credential_read' ? keyring : null));
    render(<MirrorPanel recording={false} getOnsets={() => []} />);
    expect(await screen.findByText(line)).toBeTruthy();
  });
});
