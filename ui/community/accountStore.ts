// Where the account record lives: the Core's credential store (the web view cannot reach the
// keyring itself), mirrored here so that grants can be judged at once, without a round trip.
import { hasCore, invokeCore } from '../practice/audio/transport';
import { type AccountRecord, type Grants, grantsOf, parseAccountRecord, readAccountRecord } from './account';
import { type ServiceResult, callService, fail } from './service';

export const accountKey = 'ludara.account.token.v1';

let held: AccountRecord | undefined;
// The service's sentence when it last refused the stored record; cleared by the next sign-in.
let refusal: string | undefined;
let loading: Promise<void> | undefined;
const listeners = new Set<() => void>();

function notify(): void {
  for (const listener of listeners) listener();
}

function changed(record: AccountRecord | undefined): void {
  held = record;
  refusal = undefined;
  notify();
}

/** Remembers that the service refused the stored record, unless another has been stored since. */
export function noteRefusal(token: string, result: ServiceResult): void {
  if (result.ok || (result.failure !== 'auth' && result.failure !== 'revoked') || held?.raw !== token) return;
  refusal = result.message;
  notify();
}

/** Reads the stored record once per page; a failure to read counts as no account. */
export function loadAccount(): Promise<void> {
  loading ??= (hasCore() ? invokeCore<unknown>('credential_read', { key: accountKey }) : Promise.resolve(null))
    .then((text) => changed(parseAccountRecord(typeof text === 'string' ? text : undefined)))
    .catch(() => changed(undefined));
  return loading;
}

export function storedAccount(): AccountRecord | undefined {
  return held;
}

/** Why the service refused the stored record in this run, or undefined while it has not. */
export function refusalMessage(): string | undefined {
  return refusal;
}

export function onAccountChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Replaces the stored record. A failure to write is not reported: the record still holds for the run. */
async function saveAccount(record: AccountRecord): Promise<void> {
  changed(record);
  try {
    await invokeCore('credential_remove', { key: accountKey });
    await invokeCore('credential_write', { key: accountKey, value: JSON.stringify(record) });
  } catch {
    // The page keeps the record for this run; the keyring line has told the student already.
  }
}

/** Whether a keyring keeps the account beyond this run; true when that cannot be asked. */
export async function keyringKeepsAccount(): Promise<boolean> {
  if (!hasCore()) return true;
  try {
    return (await invokeCore<unknown>('credential_keyring')) !== false;
  } catch {
    return true;
  }
}

/** A record the service has refused opens nothing, whatever its own expiry says. */
export function grantsInForce(nowMillis = Date.now()): Grants {
  return grantsOf(refusal === undefined ? held : undefined, nowMillis);
}

export function tokenForGrant(grant: keyof Grants, nowMillis = Date.now()): string | undefined {
  return grantsInForce(nowMillis)[grant] ? held?.raw : undefined;
}

/** A command on behalf of the stored account, expired or not: the service judges. */
export async function callWithAccount(command: string, body: Record<string, unknown> = {}): Promise<ServiceResult> {
  await loadAccount();
  const token = held?.raw;
  if (token === undefined) return fail('auth');
  const result = await callService(command, command === 'friends_list' ? { token } : { token, body });
  noteRefusal(token, result);
  return result;
}

export async function signInAccount(username: string, password: string): Promise<ServiceResult<AccountRecord>> {
  const result = await callService('account_login', { username, password });
  if (!result.ok) return result;
  const value = result.value as { token?: unknown } | null;
  const record = readAccountRecord(typeof value === 'object' && value !== null ? value.token : undefined);
  if (!record) return fail('failed', 'ردّ الخادم غير مفهوم.');
  await saveAccount(record);
  return { ok: true, value: record };
}

export interface AccountRequest {
  username: string;
  nameAr: string;
  contact: string;
  note: string;
}

export function requestAccount(request: AccountRequest): Promise<ServiceResult> {
  return callService('account_request', { ...request });
}

/** Forgets what this page has read, so a test can start from an empty store. */
export function resetAccountForTests(): void {
  held = undefined;
  refusal = undefined;
  loading = undefined;
}
