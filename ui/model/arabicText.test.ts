import { describe, expect, it } from 'vitest';
import {
  countPhrase, formatMagnitude, formatMillis, formatNumber, formatSignedCents,
  isolateNoteNames, localDigits, proseDigits, ordinalFeminine, ordinalMasculine, setNumeralMode, toArabicDigits,
} from './arabicText';

describe('numbers', () => {
  it.each([
    { value: 440.5, mode: 'arabic' as const, text: '٤٤٠.٥' },
    { value: 440, mode: 'western' as const, text: '440' },
    { value: 440, mode: 'arabic' as const, text: '٤٤٠' },
    { value: 3.14159, mode: 'western' as const, text: '3.1' },
    { value: 2.96, mode: 'arabic' as const, text: '٣.٠' },
    { value: -7, mode: 'arabic' as const, text: '-٧' },
  ])('formatNumber($value, $mode) = $text', ({ value, mode, text }) => {
    expect(formatNumber(value, mode)).toBe(text);
  });

  it('defaults to Arabic-Indic digits and keeps everything else', () => {
    expect(formatNumber(12)).toBe('١٢');
    expect(toArabicDigits('A4 = 440.0 Hz')).toBe('A٤ = ٤٤٠.٠ Hz');
  });

  it.each([
    { cents: 0, text: '٠ سنت' },
    { cents: 0.4, text: '٠ سنت' },
    { cents: -0.4, text: '٠ سنت' },
    { cents: -0.5, text: '\u2212١ سنت' },
    { cents: 0.5, text: '+١ سنت' },
    { cents: -0.6, text: '\u2212١ سنت' },
    { cents: -12.6, text: '\u2212١٣ سنت' },
    { cents: 24.4, text: '+٢٤ سنت' },
    { cents: null, text: '—' },
    { cents: undefined, text: '—' },
  ])('formatSignedCents($cents) = $text', ({ cents, text }) => {
    expect(formatSignedCents(cents)).toBe(text);
  });

  it('writes magnitudes and milliseconds as whole numbers', () => {
    expect(formatMagnitude(-12.5)).toBe('١٣');
    expect(formatMillis(-0.0426)).toBe('٤٣');
  });
});

describe('ordinals', () => {
  it.each([
    { n: 1, feminine: 'الأولى', masculine: 'الأول' },
    { n: 7, feminine: 'السابعة', masculine: 'السابع' },
    { n: 8, feminine: 'الثامنة', masculine: '٨' },
    { n: 10, feminine: 'العاشرة', masculine: '١٠' },
    { n: 11, feminine: 'رقم ١١', masculine: '١١' },
    { n: 0, feminine: 'رقم ٠', masculine: '' },
  ])('$n', ({ n, feminine, masculine }) => {
    expect(ordinalFeminine(n)).toBe(feminine);
    expect(ordinalMasculine(n)).toBe(masculine);
  });
});

describe('countPhrase', () => {
  const melodies = { one: 'لحناً واحداً', two: 'لحنين', few: 'ألحان', many: 'لحناً' };
  it.each([
    { n: 1, text: 'لحناً واحداً' },
    { n: 2, text: 'لحنين' },
    { n: 3, text: '٣ ألحان' },
    { n: 10, text: '١٠ ألحان' },
    { n: 11, text: '١١ لحناً' },
    { n: 100, text: '١٠٠ لحناً' },
    { n: 103, text: '١٠٣ ألحان' },
    { n: 0, text: '٠ لحناً' },
  ])('$n → $text', ({ n, text }) => {
    expect(countPhrase(n, melodies)).toBe(text);
  });
});

describe('the one numeral setting', () => {
  it.each([
    { mode: 'arabic' as const, local: ['١٢', '٣/٤ تون'], number: '٤٤٠.٥', ordinal: 'رقم ١١', cents: '−١٣ سنت' },
    { mode: 'western' as const, local: ['12', '3/4 تون'], number: '440.5', ordinal: 'رقم 11', cents: '−13 سنت' },
  ])('writes every number in $mode numerals', ({ mode, local, number, ordinal, cents }) => {
    setNumeralMode(mode);
    try {
      expect([localDigits('12'), localDigits('٣/٤ تون')]).toEqual(local);
      expect(formatNumber(440.5)).toBe(number);
      expect(ordinalFeminine(11)).toBe(ordinal);
      expect(formatSignedCents(-12.6)).toBe(cents);
    } finally {
      setNumeralMode('arabic');
    }
  });
});

describe('proseDigits', () => {
  it.each([
    { text: 'لا ٤٤٠ هرتز', mode: 'western' as const, shown: 'لا 440 هرتز' },
    { text: 'الدرجة 8: دو الجواب', mode: 'arabic' as const, shown: 'الدرجة ٨: دو الجواب' },
    { text: 'أين تُكتب دو الوسطى (C4)؟', mode: 'arabic' as const, shown: 'أين تُكتب دو الوسطى (C4)؟' },
    { text: 'Ed4 بعد ٣/٤ تون', mode: 'western' as const, shown: 'Ed4 بعد 3/4 تون' },
    { text: 'A4 = 440', mode: 'arabic' as const, shown: 'A4 = ٤٤٠' },
    // A name with an accidental keeps its octave too: an Arabic-Indic digit after ♭ reads 2♭A.
    { text: 'لا بيمول A♭2', mode: 'arabic' as const, shown: 'لا بيمول A♭2' },
    { text: 'سي بيمول B♭3 و F#2 و E+4 و 3 نغمات', mode: 'arabic' as const, shown: 'سي بيمول B♭3 و F#2 و E+4 و ٣ نغمات' },
  ])('$text in $mode digits → $shown', ({ text, mode, shown }) => {
    expect(proseDigits(text, mode)).toBe(shown);
  });

  it.each([
    ['لا بيمول A♭2', 'لا بيمول \u2066A♭2\u2069'],
    ['دو (C4)؟ ثم Ed4', 'دو (\u2066C4\u2069)؟ ثم \u2066Ed4\u2069'],
    ['لا اسم نغمة هنا: ٣ و Hz', 'لا اسم نغمة هنا: ٣ و Hz'],
  ])('isolates the note names of %s', (text, isolated) => {
    expect(isolateNoteNames(text)).toBe(isolated);
  });
});
