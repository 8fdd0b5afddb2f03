// What the update card needs to decide: is the published release newer, and is there a file
// for this kind of machine.
import { isRecord } from '../practice/store/jsonShape';

export const currentVersion = '0.3.0';

export interface DownloadFile {
  url: string;
  sha256: string;
  filename: string;
  bytes: number;
}

export interface Release {
  version: string;
  notes: string;
  file: DownloadFile | undefined;
}

function versionPieces(version: string): number[] {
  return version
    .split('-')[0]
    .split('.')
    .map((piece) => Number(/^\d*/.exec(piece)?.[0] || '0'));
}

/** Negative when a is older than b, 0 when they name the same release, positive when newer. */
export function compareVersions(a: string, b: string): number {
  const pa = versionPieces(a);
  const pb = versionPieces(b);
  for (let i = 0; i < Math.max(pa.length, pb.length); i += 1) {
    const difference = (pa[i] ?? 0) - (pb[i] ?? 0);
    if (difference !== 0) return Math.sign(difference);
  }
  return 0;
}

export type OsFamily = 'darwin' | 'win32' | 'linux' | 'unknown';

/** The operating system from the web view's description of itself. */
export function osFamily(userAgent: string): OsFamily {
  if (/Windows/.test(userAgent)) return 'win32';
  if (/Mac OS X|Macintosh/.test(userAgent)) return 'darwin';
  if (/Linux|X11/.test(userAgent)) return 'linux';
  return 'unknown';
}

/** Which build of a release fits this machine; a Mac is told apart by its graphics renderer. */
export function platformKey(os: OsFamily, renderer: string | undefined): string | undefined {
  if (os === 'win32') return 'windows-x86_64';
  if (os === 'linux') return 'linux-x86_64';
  if (os !== 'darwin' || renderer === undefined) return undefined;
  return renderer.includes('Apple') ? 'darwin-aarch64' : 'darwin-x86_64';
}

function readFile(entry: unknown): DownloadFile | undefined {
  if (!isRecord(entry) || typeof entry.url !== 'string' || typeof entry.sha256 !== 'string') return undefined;
  const filename = entry.url.slice(entry.url.lastIndexOf('/') + 1);
  if (filename === '') return undefined;
  const bytes = typeof entry.size === 'number' && Number.isFinite(entry.size) ? entry.size : 0;
  return { url: entry.url, sha256: entry.sha256, filename, bytes };
}

/** The value of `version_check` as a release, or undefined when it names no version. */
export function readRelease(value: unknown, key: string | undefined): Release | undefined {
  if (!isRecord(value) || typeof value.version !== 'string' || value.version === '') return undefined;
  const platforms = isRecord(value.platforms) ? value.platforms : {};
  const entry = key !== undefined && Object.hasOwn(platforms, key) ? platforms[key] : undefined;
  return {
    version: value.version,
    notes: typeof value.notes === 'string' ? value.notes : '',
    file: readFile(entry),
  };
}

/** The size written beside the download button, in mebibytes with one decimal. */
export function sizeLabel(bytes: number): string | undefined {
  return bytes > 0 ? ` · ${(bytes / 1_048_576).toFixed(1)} م.ب` : undefined;
}
