// @vitest-environment jsdom
// The assist block under the checklist: when it shows, what its button allows, and what an answer
// or a failure leaves on screen.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeCore, removeFakeCore, type PostedCommand } from '../../practice/testing/fakeCore';
import { loadAccount, resetAccountForTests } from '../../community/accountStore';
import { askAssist, assistCauses, resetAssistUsageForTests, type FrameSurface } from './assist';
import { AssistBlock } from './AssistBlock';
import type { ChecklistItem } from '../framing/framing';

const quality = { luminance: 0.1, handScale: 0.2, detectionRate: 0.9, fps: 30 };
const camera: FrameSurface = { videoWidth: 640, videoHeight: 480 };
const encode = () => 'AAAA';
const failing = (id: 'light' | 'distance'): ChecklistItem[] => [{ id: 'light', ok: id !== 'light' }, { id: 'distance', ok: false }];
const allGood: ChecklistItem[] = [{ id: 'light', ok: true }, { id: 'distance', ok: true }];
const ask = 'لماذا لا تنضبط الصورة؟';
const sending = 'سيُرسَل إطار واحد من الكاميرا إلى المساعد الخارجي';
const spent = 'استعملت كل المحاولات في هذه الجلسة';

let clock = 0;
let reply: (m: PostedCommand) => unknown;
let posted: PostedCommand[];

async function signIn(grants: Record<string, unknown>) {
  const record = JSON.stringify({ raw: 'tok', account: { id: 'u1', username: 'samir', issuedAt: 1, expiresAt: 4_000_000_000, grants } });
  resetAccountForTests();
  posted = installFakeCore((m) => (m.command === 'credential_read' ? record : reply(m)));
  await loadAccount();
}

/** Renders the block at `start` and returns a refresh: the checklist again at a later time. */
function shown(items: ChecklistItem[], start = 100) {
  clock = start;
  const props = { surface: () => camera, encode, quality: () => quality, instrument: 'oud', now: () => clock };
  // As in the page, whose development build mounts every effect twice.
  const view = render(<StrictMode><AssistBlock items={items} {...props} /></StrictMode>);
  return (at: number, next: ChecklistItem[] = items) => {
    clock = at;
    view.rerender(<StrictMode><AssistBlock items={[...next]} {...props} /></StrictMode>);
  };
}

const button = () => screen.queryByRole('button', { name: ask }) as HTMLButtonElement | null;

async function press() {
  await act(async () => {
    fireEvent.click(button()!);
  });
}

beforeEach(async () => {
  resetAssistUsageForTests();
  reply = () => ({ ok: true, body: { diagnosis: { confident: true, cause: 'backlit', saw_ar: 'نافذة مضيئة خلفك' } } });
  await signIn({ assist: true });
});
afterEach(() => {
  cleanup();
  removeFakeCore();
});

describe('the assist block', () => {
  it.each([
    { name: 'failing 11.9 s: nothing', at: 111.9, enabled: null },
    { name: 'failing 12 s: an enabled button', at: 112, enabled: true },
  ])('$name', ({ at, enabled }) => {
    const refresh = shown(failing('light'));
    refresh(at);
    expect(button() && !button()!.disabled).toBe(enabled);
  });

  it.each([
    { name: 'without the grant', grants: { assist: false }, items: failing('light') },
    { name: 'with every check passing', grants: { assist: true }, items: allGood },
  ])('shows nothing $name', async ({ grants, items }) => {
    await signIn(grants);
    const refresh = shown(items);
    refresh(200);
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('ends the wait on time even when the checklist holds still', () => {
    vi.useFakeTimers();
    try {
      shown(failing('light'));
      clock = 112;
      expect(button()).toBeNull();
      act(() => vi.advanceTimersByTime(250));
      expect(button()!.disabled).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });

  it('hides an idle block when the first failing check changes, and shows it again 12 s later', () => {
    const refresh = shown(failing('light'));
    refresh(115);
    expect(button()).not.toBeNull();
    refresh(116, failing('distance'));
    expect(button()).toBeNull();
    refresh(127.9, failing('distance'));
    expect(button()).toBeNull();
    refresh(128, failing('distance'));
    expect(button()!.disabled).toBe(false);
    expect(screen.getByText(sending)).toBeTruthy();
  });

  it('asks once, shows the fix with what was seen, and waits 20 s before the next question', async () => {
    let answer: (value: unknown) => void = () => undefined;
    reply = () => new Promise((resolve) => {
      answer = resolve;
    });
    const refresh = shown(failing('light'));
    refresh(112);
    await press();
    const asking = screen.getByRole('button', { name: 'أنظر إلى الصورة…' }) as HTMLButtonElement;
    expect(asking.disabled).toBe(true);
    await act(async () => answer({ ok: true, body: { diagnosis: { confident: true, cause: 'backlit', saw_ar: 'نافذة مضيئة خلفك' } } }));
    expect(screen.getByText('الضوء خلفك فتظهر يداك ظلاً — أدر جلستك أو اجعل الضوء أمامك')).toBeTruthy();
    expect(screen.getByText('ما ظهر في الصورة: نافذة مضيئة خلفك')).toBeTruthy();
    expect(screen.getByText('هذا عن الإضاءة وموضع الكاميرا فقط — لا عن عزفك ولا عن جلستك')).toBeTruthy();
    expect(posted.filter((m) => m.command === 'assist_setup')).toHaveLength(1);
    refresh(131.9);
    expect(button()!.disabled).toBe(true);
    refresh(132);
    expect(button()!.disabled).toBe(false);
  });

  it('shows what the service saw as the characters it sent, never as markup', async () => {
    const markup = '<img src=x onerror="window.__owned=1"><b>bold</b>';
    reply = () => ({ ok: true, body: { diagnosis: { confident: true, cause: 'backlit', saw_ar: `نافذة ${markup}` } } });
    const refresh = shown(failing('light'));
    refresh(112);
    await press();
    const saw = document.querySelector('[data-part="assist-saw"]')!;
    expect(saw.textContent).toBe(`ما ظهر في الصورة: نافذة ${markup}`);
    expect(saw.children).toHaveLength(0);
    expect(document.querySelectorAll('img, b')).toHaveLength(0);
    expect((window as { __owned?: unknown }).__owned).toBeUndefined();
  });

  it.each([
    { code: 'not_granted', text: 'هذه الخاصية غير مُفعَّلة لحسابك' },
    { code: 'quota_global', text: 'استهلكت حصّتك من التشخيص — جرّب لاحقاً' },
    { code: 'offline', text: 'تعذّر الوصول إلى خادم لودارا — تحقّق من اتصالك' },
    { code: 'revoked', text: 'رفض الخادم حسابك — سجّل الدخول من جديد ثم اسأل مرة أخرى' },
    { code: 'boom', text: 'تعذّر إتمام التشخيص' },
  ])('shows its own text, not the service message, for $code', async ({ code, text }) => {
    reply = () => ({ ok: false, failure: code, message: 'رسالة الخادم' });
    const refresh = shown(failing('light'));
    refresh(112);
    await press();
    expect(screen.getByRole('status').textContent).toBe(text);
    expect(screen.queryByText('رسالة الخادم')).toBeNull();
  });

  it('after the sixth question of the run stays disabled with the spent line', async () => {
    for (let n = 0; n < 6; n += 1) await askAssist(camera, { failing: 'light', quality, instrument: 'oud', now: n * 20 }, encode);
    const refresh = shown(failing('distance'), 1000);
    refresh(1011.9);
    expect(button()).toBeNull();
    refresh(1012);
    expect(button()!.disabled).toBe(true);
    expect(screen.getByText(spent)).toBeTruthy();
    expect(screen.queryByText(sending)).toBeNull();
  });

  it.each(assistCauses.map((cause) => ({ cause })))('has an Arabic fix for $cause', async ({ cause }) => {
    reply = () => ({ ok: true, body: { diagnosis: { confident: true, cause } } });
    const refresh = shown(failing('light'));
    refresh(112);
    await press();
    const fix = document.querySelector(`[data-cause="${cause}"]`)!;
    expect(fix.textContent).toMatch(/[\u0600-\u06FF]/);
    expect(screen.queryByText(/ما ظهر في الصورة/)).toBeNull();
  });
});
