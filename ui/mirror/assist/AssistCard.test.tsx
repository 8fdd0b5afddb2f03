// @vitest-environment jsdom
// The camera-assist card of the settings screen, with and without the grant, and the sign-in it
// offers whenever no account is in force: none stored, one past its time, one the service refused.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeCore, removeFakeCore } from '../../practice/testing/fakeCore';
import { loadAccount, noteRefusal, resetAccountForTests } from '../../community/accountStore';
import { fail } from '../../community/service';
import { AssistCard } from './AssistCard';

const granted = [
  '✓ مُفعَّل لحسابك من إدارة لودارا.',
  'عند الضغط على «لماذا؟» تُرسَل لقطة واحدة من الكاميرا إلى خادم لودارا، ومنه إلى نموذج خارجي للتشخيص. لا تُرسَل صورة إلا بضغطة منك، ولا يُحفظ شيء منها على القرص.',
  'يُسأل عن الإضاءة وموضع الكاميرا فقط — لا عن عزفك ولا عن وضع أصابعك، ولا يشارك التشخيص في التقييم بأي شكل.',
];
const closed = [
  'غير مُفعَّل لحسابك. هذه الخاصية تُفتح من إدارة لودارا عند الحاجة، ولا تُضبط من هنا.',
  'ما دامت مغلقة، لا تغادر أيّ صورة جهازك بأي حال.',
];
const record = (grants: Record<string, unknown>, expiresAt = 4_000_000_000) =>
  JSON.stringify({ raw: 'tok', account: { id: 'u1', username: 'samir', issuedAt: 1, expiresAt, grants } });

beforeEach(resetAccountForTests);
afterEach(() => {
  cleanup();
  removeFakeCore();
});

const ended = 'انتهت صلاحية الدخول — سجّل الدخول من جديد.';

async function card(keyring: string | null, refused = false) {
  installFakeCore((m) => (m.command === 'credential_read' ? keyring : null));
  await loadAccount();
  if (refused) noteRefusal('tok', fail('auth', ended));
  render(<AssistCard />);
  // The sign-in offer waits for the store's answer, which has already come.
  await act(() => loadAccount());
}

describe('the camera-assist card', () => {
  it.each([
    { name: 'with the grant', keyring: record({ assist: true }), shown: granted, hidden: closed, signIn: false },
    { name: 'an account without the grant', keyring: record({ assist: false, telemetry: true }), shown: closed, hidden: granted, signIn: false },
    { name: 'an expired account with the grant', keyring: record({ assist: true }, 10), shown: closed, hidden: granted, signIn: true },
    { name: 'an account the service refused', keyring: record({ assist: true }), refused: true, shown: [...closed, ended], hidden: granted, signIn: true },
    { name: 'no account', keyring: null, shown: closed, hidden: granted, signIn: true },
  ])('$name', async ({ keyring, refused, shown, hidden, signIn }) => {
    await card(keyring, refused);
    for (const text of shown) expect(screen.getByText(text)).toBeTruthy();
    for (const text of hidden) expect(screen.queryByText(text)).toBeNull();
    expect(screen.queryByRole('button', { name: 'ادخل' }) !== null).toBe(signIn);
  });

  it('states the limit of questions with the granted texts', async () => {
    await card(record({ assist: true }));
    expect(screen.getByText(/^بحدّ أقصى (6|٦) أسئلة في الجلسة الواحدة، وحصّة يومية يضبطها الخادم\.$/)).toBeTruthy();
  });

  it('opens the sign-in card in place when no account is stored', async () => {
    await card(null);
    fireEvent.click(screen.getByRole('button', { name: 'ادخل' }));
    expect(screen.getByText('أهلاً بك في لودارا')).toBeTruthy();
  });
});
