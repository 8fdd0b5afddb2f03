import { describe, expect, it } from 'vitest';
import { compareVersions, osFamily, platformKey, readRelease, sizeLabel } from './update';

describe('compareVersions', () => {
  it.each([
    ['0.3.1', '0.3.0', 1],
    ['0.3.0', '0.3.0', 0],
    ['0.2.9', '0.3.0', -1],
    ['0.10', '0.9', 1],
    ['0.3.0-beta', '0.3.0', 0],
    ['1.0', '1.0.0', 0],
    ['1.0.0.1', '1.0', 1],
    ['0.3.0rc2', '0.3.0', 0],
    ['v1.0', '0.9', -1],
    ['0.4-2', '0.3.9', 1],
    ['', '0.0.0', 0],
  ])('%s against %s → %i', (a, b, sign) => {
    expect(Math.sign(compareVersions(a, b))).toBe(sign);
    expect(Math.sign(compareVersions(b, a))).toBe(-sign || 0);
  });
});

describe('platform key', () => {
  it.each([
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', undefined, 'linux-x86_64'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', undefined, 'windows-x86_64'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', 'Apple M1', 'darwin-aarch64'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', 'Intel(R) Iris(TM) Plus Graphics', 'darwin-x86_64'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', undefined, undefined],
    ['Mozilla/5.0 (FreeBSD)', 'anything', undefined],
  ])('%s with renderer %s → %s', (userAgent, renderer, key) => {
    expect(platformKey(osFamily(userAgent), renderer)).toBe(key);
  });
});

describe('readRelease', () => {
  const file = { url: 'https://x.test/dl/ludara_0.3.1_amd64.deb', sha256: 'ab', size: 10 * 1_048_576 };
  it.each([
    ['a file for this machine', { version: '0.3.1', notes: 'n', platforms: { 'linux-x86_64': file } }, 'linux-x86_64',
      { version: '0.3.1', notes: 'n', file: { url: file.url, sha256: 'ab', filename: 'ludara_0.3.1_amd64.deb', bytes: 10_485_760 } }],
    ['only for another machine', { version: '0.3.1', platforms: { 'darwin-aarch64': file } }, 'darwin-x86_64',
      { version: '0.3.1', notes: '', file: undefined }],
    ['no key for this machine', { version: '0.3.1', platforms: { 'darwin-aarch64': file } }, undefined,
      { version: '0.3.1', notes: '', file: undefined }],
    ['url ends with a slash', { version: '0.3.1', platforms: { k: { ...file, url: 'https://x.test/dl/' } } }, 'k',
      { version: '0.3.1', notes: '', file: undefined }],
    ['no sha256', { version: '0.3.1', platforms: { k: { url: file.url } } }, 'k', { version: '0.3.1', notes: '', file: undefined }],
    ['size not a number', { version: '0.3.1', notes: 5, platforms: { k: { ...file, size: '9' } } }, 'k',
      { version: '0.3.1', notes: '', file: { url: file.url, sha256: 'ab', filename: 'ludara_0.3.1_amd64.deb', bytes: 0 } }],
    ['no version', { notes: 'n' }, 'k', undefined],
    ['empty version', { version: '' }, 'k', undefined],
    ['not an object', '0.3.1', 'k', undefined],
  ])('%s', (_name, value, key, expected) => {
    expect(readRelease(value, key)).toEqual(expected);
  });
});

describe('sizeLabel', () => {
  it.each([
    [10 * 1_048_576, ' · 10.0 م.ب'],
    [1_572_864, ' · 1.5 م.ب'],
    [0, undefined],
  ])('%i bytes → %s', (bytes, label) => {
    expect(sizeLabel(bytes)).toBe(label);
  });
});
