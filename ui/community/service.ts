// The one way the community screens reach the service: every command goes through the Core and
// comes back as a value or one of six failure kinds with an Arabic message.
import { formatNumber } from '../model/arabicText';
import { isRecord } from '../practice/store/jsonShape';
import { hasCore, invokeCore } from '../practice/audio/transport';

export type FailureKind = 'offline' | 'auth' | 'revoked' | 'limit' | 'notGranted' | 'failed';

export type ServiceResult<T = unknown> =
  | { ok: true; value: T }
  | { ok: false; failure: FailureKind; message: string };

const limitReached = 'تجاوزتَ الحدّ المسموح.';

export const failureMessages: Record<FailureKind, string> = {
  offline: 'تعذّر الوصول إلى الخادم. تحقّق من اتصالك.',
  auth: 'اسم الدخول أو كلمة السر غير صحيحة.',
  revoked: 'هذا الحساب موقوف. تواصل مع إدارة لودارا.',
  limit: `${limitReached} حاول لاحقاً.`,
  notGranted: 'هذه الخاصية غير مفعَّلة لحسابك.',
  failed: 'تعذّر إتمام الطلب.',
};

export const noCoreMessage = 'هذا الأمر يحتاج تطبيق سطح المكتب.';

const kindOfCode: Record<string, FailureKind> = {
  offline: 'offline',
  auth: 'auth',
  unauthorized: 'auth',
  bad_creds: 'auth',
  revoked: 'revoked',
  limit: 'limit',
  throttled: 'limit',
  quota_user: 'limit',
  quota_global: 'limit',
  not_granted: 'notGranted',
};

export function failureKind(code: unknown): FailureKind {
  return typeof code === 'string' && Object.hasOwn(kindOfCode, code) ? kindOfCode[code] : 'failed';
}

export function fail<T = never>(failure: FailureKind, message = failureMessages[failure]): ServiceResult<T> {
  return { ok: false, failure, message };
}

/** "دقيقة", "دقيقتين", "٣ دقائق", "١١ دقيقة": a wait in whole minutes, rounded up, at least one. */
export function minutesAr(seconds: number): string {
  const minutes = Math.max(1, Math.ceil(seconds / 60));
  if (minutes === 1) return 'دقيقة';
  if (minutes === 2) return 'دقيقتين';
  return `${formatNumber(minutes)} ${minutes <= 10 ? 'دقائق' : 'دقيقة'}`;
}

/** The Core's reply as a service result; anything that is not a successful reply is a failure. */
export function readReply(reply: unknown): ServiceResult {
  if (isRecord(reply) && reply.ok === true) return { ok: true, value: reply.body };
  const record = isRecord(reply) ? reply : {};
  const kind = failureKind(record.failure);
  const own = typeof record.message === 'string' && record.message !== '' ? record.message : undefined;
  // A limit that says how long it lasts is told in minutes, in place of "later".
  const wait = record.retryAfter;
  if (kind === 'limit' && typeof wait === 'number' && Number.isFinite(wait) && wait >= 0) {
    const after = `حاول بعد ${minutesAr(wait)}.`;
    return fail(kind, own === undefined ? `${limitReached} ${after}` : `${own} ${after}`);
  }
  return fail(kind, own ?? failureMessages[kind]);
}

export async function callService(command: string, args: Record<string, unknown> = {}): Promise<ServiceResult> {
  if (!hasCore()) return fail('failed', noCoreMessage);
  let reply: unknown;
  try {
    reply = await invokeCore(command, args);
  } catch {
    return fail('failed');
  }
  return readReply(reply);
}
