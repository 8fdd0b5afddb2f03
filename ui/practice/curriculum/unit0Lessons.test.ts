// The first unit's lessons as its authors laid them out: number, titles, who sees each lesson
// and each card, the exercises, and the notice on the lessons written for this application
// rather than taken from a teacher's lesson, which a teacher is still to review.
import { describe, expect, it } from 'vitest';
import { shippedUnitFiles } from './shippedContent';

const draft = 'كُتب لهذا التطبيق، ولم يُؤخذ من درس — يُراجع مع الأستاذ';
const ouds = ['oud', 'oud6'];
const violin = ['violin'];

// [id, no, title, subtitle, instruments, cards ("type" or "type:instruments"), exercises, draft]
const lessons: [string, number, string, string | undefined, string[] | undefined, string[], string[], boolean][] = [
  ['u0-l1-staff', 1, 'المدرج الموسيقي', 'خمسة خطوط وأربع مسافات', undefined,
    ['concept', 'staff', 'registers', 'concept'], ['u0-e1-staff-flashcards'], false],
  ['u0-l2-registers', 2, 'الأوكتاف والمناطق الصوتية', 'القرار، الجواب، الحاد، الغليظ', undefined,
    ['concept', 'registers', 'staff'], ['u0-e2-register-flashcards'], false],
  ['u0-l3-intervals', 3, 'الأبعاد', '١ تون، ١/٢ تون، ٣/٤ تون', undefined,
    ['concept', 'table:oud,oud6', 'tree', 'concept:oud,oud6', 'table:violin', 'concept:violin'], ['u0-e3-interval-flashcards'], false],
  ['u0-l4-major-scale', 4, 'السلم الكبير', '(١، ١، ١/٢، ١، ١، ١، ١/٢)', undefined,
    ['concept', 'staff', 'staff', 'concept'], ['u0-e4-write-re-major', 'u0-e5-write-la-major'], false],
  ['u0-l5-accidentals', 5, 'علامات التحويل', 'الرفع والخفض وأرباع التون', undefined,
    ['concept', 'accidentals', 'staff'], ['u0-e6-accidental-flashcards'], false],
  ['u0-l6-fretboard', 6, 'أوتار العود وأماكن النغمات', 'فا، لا، ري، صول، دو', ouds,
    ['concept', 'fretboard', 'table'], ['u0-e7-fretboard-quiz'], false],
  ['u0-l7-first-play', 7, 'العزف الأول — سلم دو الكبير', 'على العود، بالترقيم', ouds,
    ['concept', 'fretboard', 'staff'], ['u0-e8-play-do-major', 'u0-e9-play-sol-major'], false],
  ['u0-l8-rhythm', 8, 'الإيقاع والبندول', 'روند، بلانش، نوار', undefined,
    ['tree', 'concept', 'durations', 'concept'], ['u0-e10-play-do-major-metronome'], false],
  ['u0-l9-eastern-names', 9, 'أسماء النغمات الشرقية', 'من راست إلى كردان', undefined,
    ['concept', 'easternNames', 'staff'], ['u0-e11-eastern-flashcards', 'u0-e12-find-sikah', 'u0-e12v-find-sikah'], false],
  ['u0-l10-rast', 10, 'مقام الراست والأجناس', 'جنس الأصل وجنس الفرع', undefined,
    ['concept', 'tree', 'staff', 'concept'], ['u0-e13-play-jins-rast', 'u0-e13v-play-jins-rast'], false],
  ['u0-l6v-violin-strings', 6, 'أوتار الكمنجة وأماكن الأصابع', 'صول، ري، لا، مي — والموضع الأول', violin,
    ['concept', 'fretboard', 'table', 'concept'], ['u0-e7v-violin-quiz'], true],
  ['u0-l7v-violin-first-play', 7, 'العزف الأول — سلم دو الكبير على الكمنجة', 'الموضع الأول، بالأصابع', violin,
    ['concept', 'fretboard', 'staff'], ['u0-e8v-play-do-major', 'u0-e9v-play-sol-major'], true],
  ['u0-l6s-voice-range', 6, 'صوتك آلتك', undefined, ['voice'],
    ['concept', 'concept', 'concept'], ['u0-e8s-sing-do-major', 'u0-e9s-sing-sustained'], true],
  ['u0-l7s-voice-sikah', 7, 'سيكاه بالصوت', undefined, ['voice'],
    ['concept', 'concept'], ['u0-e12s-sing-sikah', 'u0-e13s-sing-jins-rast'], true],
  ['u0-l6q-course-map', 6, 'خريطة الجوقات', undefined, ['qanun'],
    ['concept', 'concept', 'concept'], ['u0-e8q-play-course-ladder', 'u0-e13q-play-jins-rast'], true],
];

describe('the lessons of unit0', () => {
  const unit = shippedUnitFiles.find((u) => u.id === 'unit0')!;

  it('holds these lessons in this order', () => {
    expect(unit.lessons.map((l) => l.id)).toEqual(lessons.map(([id]) => id));
  });

  it.each(lessons)('%s', (id, no, title, subtitle, instruments, cards, exercises, drafted) => {
    const lesson = unit.lessons.find((l) => l.id === id)!;
    expect({
      no: lesson.no, title: lesson.titleAr, subtitle: lesson.subtitleAr, instruments: lesson.instruments,
      cards: lesson.cards.map((c) => (c.instruments ? `${c.type}:${c.instruments.join()}` : c.type)),
      exercises: lesson.exercises, draft: lesson.draftAr,
    }).toEqual({ no, title, subtitle, instruments, cards, exercises, draft: drafted ? draft : undefined });
  });
});
