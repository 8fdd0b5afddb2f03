// Writing numbers in Arabic: digits, signed cents, ordinals and number agreement.
// Exports: NumeralMode, PluralForms, setNumeralMode, numeralMode, toArabicDigits, toWesternDigits, localDigits, proseDigits,
// isolateNoteNames, itemSeparator, formatNumber, formatMagnitude, formatMillis, formatSignedCents, ordinalFeminine, ordinalMasculine, countPhrase.

export type NumeralMode = 'arabic' | 'western';

/** The four forms of a counted noun; the caller supplies them (e.g. for melodies). */
export interface PluralForms {
  one: string;
  two: string;
  few: string;
  many: string;
}

const arabicIndicZero = 0x0660;

// One numeral system for every number the student reads; the settings choose it.
let numerals: NumeralMode = 'arabic';

export function setNumeralMode(mode: NumeralMode): void {
  numerals = mode;
}

export function numeralMode(): NumeralMode {
  return numerals;
}

export function toArabicDigits(text: string): string {
  return text.replace(/[0-9]/g, (d) => String.fromCharCode(arabicIndicZero + Number(d)));
}

export function toWesternDigits(text: string): string {
  return text.replace(/[\u0660-\u0669]/g, (d) => String(d.charCodeAt(0) - arabicIndicZero));
}

/** The digits of a shown text in the chosen numeral system, whichever system they were written in. */
export function localDigits(text: string): string {
  return numerals === 'arabic' ? toArabicDigits(text) : toWesternDigits(text);
}

// A Latin note name as content writes it: a letter, accidental glyphs or codes, an octave ("A♭2",
// "Ed4", "F#2").
const noteName = '[A-G](?:[#b♯♭d+\u{1D12A}-\u{1D133}]*)-?[0-9]+';

/**
 * The digits of written prose in `mode`. Latin note names such as "C4" or "A♭2" keep theirs:
 * they are written the same way in every numeral system.
 */
export function proseDigits(text: string, mode: NumeralMode = numerals): string {
  const convert = mode === 'arabic' ? toArabicDigits : toWesternDigits;
  return text.replace(new RegExp(`${noteName}|[A-Za-z][0-9]+|[0-9\u0660-\u0669]+`, 'gu'),
    (run) => (/^[A-Za-z]/.test(run) ? run : convert(run)));
}

/**
 * Latin note names inside Arabic prose set apart as left-to-right islands (Unicode isolates), so
 * the writing direction cannot reorder them: "لا بيمول A♭2" otherwise showed "2♭A" once its digit
 * was Arabic-Indic, and a name before an Arabic-Indic number ran into it.
 */
export function isolateNoteNames(text: string): string {
  return text.replace(new RegExp(noteName, 'gu'), (name) => `\u2066${name}\u2069`);
}

/**
 * Between the items of a line of values: the Arabic comma. A middle dot beside an Arabic-Indic
 * digit read as one more zero ("٠ سنت · مضبوط").
 */
export const itemSeparator = '، ';

export function formatNumber(value: number, mode: NumeralMode = numerals): string {
  const text = Number.isInteger(value) ? String(value) : value.toFixed(1);
  return mode === 'arabic' ? toArabicDigits(text) : text;
}

export function formatMagnitude(value: number): string {
  return formatNumber(Math.round(Math.abs(value)));
}

export function formatMillis(seconds: number): string {
  return formatNumber(Math.round(Math.abs(seconds) * 1000));
}

export function formatSignedCents(cents: number | null | undefined): string {
  if (cents == null || Number.isNaN(cents)) return '—';
  // A steady tone hovers around zero; a sign on a rounded zero would flip with every frame.
  const sign = Math.round(Math.abs(cents)) === 0 ? '' : cents < 0 ? '\u2212' : '+';
  return `${sign}${formatMagnitude(cents)} سنت`;
}

const feminineOrdinals = [
  'الأولى', 'الثانية', 'الثالثة', 'الرابعة', 'الخامسة',
  'السادسة', 'السابعة', 'الثامنة', 'التاسعة', 'العاشرة',
];

const masculineOrdinals = ['الأول', 'الثاني', 'الثالث', 'الرابع', 'الخامس', 'السادس', 'السابع'];

export function ordinalFeminine(n: number): string {
  return feminineOrdinals[n - 1] ?? `رقم ${localDigits(String(n))}`;
}

export function ordinalMasculine(n: number): string {
  if (n === 0) return '';
  return masculineOrdinals[n - 1] ?? localDigits(String(n));
}

export function countPhrase(n: number, forms: PluralForms): string {
  if (n === 1) return forms.one;
  if (n === 2) return forms.two;
  const rest = n % 100;
  const noun = rest >= 3 && rest <= 10 ? forms.few : forms.many;
  return `${formatNumber(n)} ${noun}`;
}
