// The one way the community screens reach the service: every command goes through the Core and
// comes back as a value or one of six failure kinds with an Arabic message.
import { isRecord } from '../practice/store/jsonShape';
import { hasCore, invokeCore } from '../practice/audio/transport';

export type FailureKind = 'offline' | 'auth' | 'revoked' | 'limit' | 'notGranted' | 'failed';

export type ServiceResult<T = unknown> =
  | { ok: true; value: T }
  | { ok: false; failure: FailureKind; message: string };

export const failureMessages: Record<FailureKind, string> = {
  offline: 'تعذّر الوصول إلى الخادم. تحقّق من اتصالك.',
  auth: 'اسم الدخول أو كلمة السر غير صحيحة.',
  revoked: 'هذا الحساب موقوف. تواصل مع إدارة لودارا.',
  limit: 'تجاوزتَ الحدّ المسموح. حاول لاحقاً.',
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

/** The Core's reply as a service result; anything that is not a successful reply is a failure. */
export function readReply(reply: unknown): ServiceResult {
  if (isRecord(reply) && reply.ok === true) return { ok: true, value: reply.body };
  const record = isRecord(reply) ? reply : {};
  const kind = failureKind(record.failure);
  const message = typeof record.message === 'string' && record.message !== '' ? record.message : failureMessages[kind];
  return fail(kind, message);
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
