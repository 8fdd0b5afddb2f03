// The unit files write their numbers in Arabic digits; the student reads them in the digits the
// settings choose. Only the texts shown change: ids, note names and course names stay as written,
// and a Latin note name in a shown text is isolated so that the Arabic around it cannot reorder it.
import { type NumeralMode, isolateNoteNames, proseDigits } from '../../model/arabicText';

const isShownText = (key: string): boolean => key.endsWith('Ar') || key === 'ar' || key === 'rows';

function mapTexts(value: unknown, mode: NumeralMode, shown: boolean): unknown {
  if (typeof value === 'string') return shown ? isolateNoteNames(proseDigits(value, mode)) : value;
  if (Array.isArray(value)) return value.map((item) => mapTexts(item, mode, shown));
  if (value === null || typeof value !== 'object') return value;
  return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, mapTexts(item, mode, isShownText(key))]));
}

/** A copy of `value` whose shown texts carry their digits in `mode`. */
export function withShownDigits<T>(value: T, mode: NumeralMode): T {
  return mapTexts(value, mode, false) as T;
}
