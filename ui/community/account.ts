// The signed-in account: its record, whether it is in force, and the grants it carries.
import { isFiniteNumber, isRecord } from '../practice/store/jsonShape';

export interface Grants {
  assist: boolean;
  telemetry: boolean;
}

export interface Account {
  id: string;
  username: string;
  contact: string;
  nameAr: string;
  issuedAt: number;
  expiresAt: number;
  grants: Grants;
}

export interface AccountRecord {
  raw: string;
  account: Account;
}

const noGrants: Grants = { assist: false, telemetry: false };

function nonEmptyText(value: unknown): value is string {
  return typeof value === 'string' && value !== '';
}

function textOrEmpty(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function readGrants(value: unknown): Grants {
  if (!isRecord(value)) return noGrants;
  // Only the value true opens a feature; the text "true" is not a grant.
  return { assist: value.assist === true, telemetry: value.telemetry === true };
}

/** The value as an account record, or undefined when it breaks any of the record's rules. */
export function readAccountRecord(value: unknown): AccountRecord | undefined {
  if (!isRecord(value) || !nonEmptyText(value.raw) || !isRecord(value.account)) return undefined;
  const a = value.account;
  if (!nonEmptyText(a.id) || !nonEmptyText(a.username)) return undefined;
  if (!isFiniteNumber(a.issuedAt) || !isFiniteNumber(a.expiresAt)) return undefined;
  return {
    raw: value.raw,
    account: {
      id: a.id,
      username: a.username,
      contact: textOrEmpty(a.contact),
      nameAr: textOrEmpty(a.nameAr),
      issuedAt: a.issuedAt,
      expiresAt: a.expiresAt,
      grants: readGrants(a.grants),
    },
  };
}

/** The stored text as an account record; text that is not JSON counts as no account. */
export function parseAccountRecord(text: string | null | undefined): AccountRecord | undefined {
  if (typeof text !== 'string') return undefined;
  try {
    return readAccountRecord(JSON.parse(text));
  } catch {
    return undefined;
  }
}

export function isSignedIn(record: AccountRecord | undefined, nowMillis: number): boolean {
  return record !== undefined && record.account.expiresAt > Math.floor(nowMillis / 1000);
}

export function grantsOf(record: AccountRecord | undefined, nowMillis: number): Grants {
  return record && isSignedIn(record, nowMillis) ? record.account.grants : noGrants;
}
