// The nine accidentals, quarter-tone steps from double flat to double sharp.
// Exports: AccidentalId, AccidentalGroup, Accidental, accidentals (palette order),
// accidentalById, accidentalByQ, accidentalByCode.

export type AccidentalId =
  | 'halfSharp' | 'sharp' | 'sharpAndHalf' | 'doubleSharp'
  | 'halfFlat' | 'flat' | 'flatAndHalf' | 'doubleFlat'
  | 'natural';

export type AccidentalGroup = 'رفع' | 'خفض' | 'إلغاء';

export interface Accidental {
  id: AccidentalId;
  /** Offset in quarter tones, −4..+4. */
  q: number;
  nameAr: string;
  glossEn?: string;
  sizeAr: string;
  /** The code the staff engraver understands, also used in note-name texts. */
  notationCode: string;
  /** Shown in running text; the natural's is left out of `latin` note names. */
  glyph: string;
  group: AccidentalGroup;
}

// Listed in the order of the accidentals card and the staff-writing palette.
export const accidentals: readonly Accidental[] = [
  { id: 'halfSharp', q: 1, nameAr: 'نصف دييز', sizeAr: '+١/٤ تون', notationCode: '+', glyph: '\u{1D132}', group: 'رفع' },
  { id: 'sharp', q: 2, nameAr: 'دييز', sizeAr: '+١/٢ تون', glossEn: 'Sharp', notationCode: '#', glyph: '\u266F', group: 'رفع' },
  { id: 'sharpAndHalf', q: 3, nameAr: 'دييز ونصف', sizeAr: '+٣/٤ تون', notationCode: '++', glyph: '\u266F\u{1D132}', group: 'رفع' },
  { id: 'doubleSharp', q: 4, nameAr: 'دوبل دييز', sizeAr: '+١ تون', glossEn: 'Double sharp', notationCode: '##', glyph: '\u{1D12A}', group: 'رفع' },
  { id: 'halfFlat', q: -1, nameAr: 'نصف بيمول', sizeAr: '\u2212١/٤ تون', notationCode: 'd', glyph: '\u{1D133}', group: 'خفض' },
  { id: 'flat', q: -2, nameAr: 'بيمول', sizeAr: '\u2212١/٢ تون', glossEn: 'Flat', notationCode: 'b', glyph: '\u266D', group: 'خفض' },
  { id: 'flatAndHalf', q: -3, nameAr: 'بيمول ونصف', sizeAr: '\u2212٣/٤ تون', notationCode: 'db', glyph: '\u266D\u{1D133}', group: 'خفض' },
  { id: 'doubleFlat', q: -4, nameAr: 'دوبل بيمول', sizeAr: '\u2212١ تون', glossEn: 'Double flat', notationCode: 'bb', glyph: '\u{1D12B}', group: 'خفض' },
  { id: 'natural', q: 0, nameAr: 'بيكار', sizeAr: 'تلغي مفعول العلامات السابقة', glossEn: 'Natural', notationCode: 'n', glyph: '\u266E', group: 'إلغاء' },
];

const byId = new Map(accidentals.map((a) => [a.id, a]));
const byQ = new Map(accidentals.map((a) => [a.q, a]));
const byCode = new Map(accidentals.map((a) => [a.notationCode, a]));

export function accidentalById(id: AccidentalId): Accidental {
  return byId.get(id)!;
}

/** The accidental with offset q, or null when q lies outside −4..+4 or is not whole. */
export function accidentalByQ(q: number): Accidental | null {
  return byQ.get(q) ?? null;
}

/** The accidental written with this note-name code, or null for an unknown code. */
export function accidentalByCode(code: string): Accidental | null {
  return byCode.get(code) ?? null;
}
