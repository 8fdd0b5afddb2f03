// Every character the interface writes must be drawn by the application's own faces: a machine
// with no other font shows an empty box for anything they lack.
import { readdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import * as fontkit from 'fontkit';
import { describe, expect, it } from 'vitest';
import { accidentals } from '../model/accidentals';
import { durations } from '../model/durations';
import { type StringTable, strings } from './strings';

const fontDir = fileURLToPath(new URL('../model/fonts/', import.meta.url));
const unitDir = fileURLToPath(new URL('../../content/units/', import.meta.url));
const uiDir = fileURLToPath(new URL('../', import.meta.url));

function coveredCodePoints(): Set<number> {
  const covered = new Set<number>();
  for (const file of readdirSync(fontDir).filter((name) => name.endsWith('.woff2'))) {
    const font = fontkit.create(readFileSync(fontDir + file));
    if (!('characterSet' in font)) throw new Error(`${file} is a collection, not one face`);
    for (const codePoint of font.characterSet) covered.add(codePoint);
  }
  return covered;
}

function textsOf(value: unknown): string[] {
  if (typeof value === 'string') return [value];
  if (Array.isArray(value)) return value.flatMap(textsOf);
  if (value && typeof value === 'object') return Object.values(value).flatMap(textsOf);
  return [];
}

function stringTableTexts(table: StringTable): string[] {
  return Object.values(table).flatMap((entry) => (typeof entry === 'string' ? [entry] : stringTableTexts(entry)));
}

function unitTexts(): string[] {
  return readdirSync(unitDir).flatMap((unit) =>
    textsOf(JSON.parse(readFileSync(`${unitDir}${unit}/unit.json`, 'utf8'))));
}

// Texts that screens build in place (icons before a label, in-place notices) live in the code.
function sourceTexts(): string[] {
  return readdirSync(uiDir, { recursive: true, encoding: 'utf8' })
    .filter((file) => /\.tsx?$/.test(file) && !/\.test\.tsx?$/.test(file) && !file.startsWith('dev'))
    .map((file) => readFileSync(uiDir + file, 'utf8'));
}

// Spaces, line breaks and direction marks take no glyph of their own.
const invisible = /[\s\p{Cc}\p{Cf}]/u;

function missingCharacters(texts: readonly string[], covered: Set<number>): string[] {
  const missing = new Set<string>();
  for (const text of texts) {
    for (const ch of text) {
      if (!invisible.test(ch) && !covered.has(ch.codePointAt(0)!)) missing.add(`${ch} U+${ch.codePointAt(0)!.toString(16).toUpperCase()}`);
    }
  }
  return [...missing];
}

describe('the bundled faces draw every character the interface writes', () => {
  const covered = coveredCodePoints();
  it.each([
    ['the strings table', stringTableTexts(strings)],
    ['the unit content', unitTexts()],
    ['the accidentals written in text', accidentals.flatMap((a) => [a.glyph, a.nameAr, a.sizeAr, a.glossEn ?? ''])],
    ['the texts in the screens\' code', sourceTexts()],
    ['the duration signs', durations.flatMap((d) => [d.glyph, d.nameAr, d.nameFr, d.glossEn])],
  ])('%s', (_source, texts) => {
    expect(texts.length).toBeGreaterThan(0);
    expect(missingCharacters(texts, covered)).toEqual([]);
  });
});
