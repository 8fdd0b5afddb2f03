import { describe, expect, it } from 'vitest';
import { alignNotes } from './align';
import { defaultGradingConfig } from './config';
import { gradeTake } from './gradeTake';
import { targetsOf } from './targets';
import { played, playedRun } from './testNotes';

const C4 = 120, D4 = 124, Ed4 = 127, E4 = 128, F4 = 130, A4 = 138;
const title = 'سلم دو';

describe('alignNotes', () => {
  it.each([
    ['in order', [C4, D4, E4], [C4, D4, E4], [0, 1, 2], []],
    ['a skipped target (rule 2)', [C4, D4, E4, F4], [C4, E4, F4], [0, null, 1, 2], []],
    ['an extra before the right note (rule 3)', [C4, D4, E4], [C4, A4, D4, E4], [0, 2, 3], [{ played: 1, afterIndex: 0 }]],
    ['an extra before the first target', [C4, D4], [A4, C4, D4], [1, 2], [{ played: 0, afterIndex: -1 }]],
    ['a wrong note pairs in place (rule 4)', [C4, D4, E4], [C4, A4, E4], [0, 1, 2], []],
    ['left-over notes follow the last target', [C4], [C4, D4, E4], [0], [{ played: 1, afterIndex: 0 }, { played: 2, afterIndex: 0 }]],
    ['nothing played', [C4, D4], [], [null, null], []],
  ])('%s', (_why, targets, notes, pairing, extras) => {
    const result = alignNotes(notes.map((qIndex) => ({ qIndex })), targets.map((qIndex) => ({ qIndex })));
    expect(result).toEqual({ pairing, extras });
  });
});

describe('gradeTake', () => {
  const cde = targetsOf({ notes: ['C4', 'D4', 'E4'] });

  it('grades the worked example: 90 and a pass', () => {
    const result = gradeTake(playedRun([[C4, 3], [D4, -20], [E4, 10]]), cde, defaultGradingConfig, title, false);
    expect(result.verdicts.map((v) => [v.outcome, v.pitchGrade])).toEqual([['matched', 'ممتاز'], ['matched', 'جيد'], ['matched', 'ممتاز']]);
    expect(result.verdicts.map((v) => v.messageAr)).toEqual([
      'أحسنت — دو — راست مضبوطة تماماً',
      'ري — دوكاه قريبة جداً — فرق ٢٠ سنت فقط',
      'أحسنت — مي — بوسليك مضبوطة تماماً',
    ]);
    expect(result).toMatchObject({ score: 90, passed: true, headlineAr: 'أحسنت — اجتزت تمرين «سلم دو» بنتيجة ٩٠٪', weakest: null, extras: [] });
  });

  it('counts a missed note as nothing and names it', () => {
    const targets = targetsOf({ notes: ['C4', 'D4', 'E4', 'F4'] });
    const result = gradeTake(playedRun([[C4], [E4], [F4]]), targets, defaultGradingConfig, title, false);
    expect(result.verdicts.map((v) => v.outcome)).toEqual(['matched', 'missed', 'matched', 'matched']);
    expect(result.verdicts[1]).toMatchObject({ played: null, centsError: null, pitchGrade: null, messageAr: 'لم أسمع النغمة الثانية (ري — دوكاه)' });
    expect(result.score).toBe(75);
    expect(result.passed).toBe(true);
    expect(result.weakest?.index).toBe(1);
    expect(result.headlineAr).toBe('أحسنت — اجتزت تمرين «سلم دو» بنتيجة ٧٥٪');
  });

  it('names the note an extra follows and keeps the perfect headline from it', () => {
    const result = gradeTake(playedRun([[C4], [A4], [D4], [E4]]), cde, defaultGradingConfig, title, false);
    expect(result.extras).toHaveLength(1);
    expect(result.extras[0]).toMatchObject({ afterIndex: 0, messageAr: 'نغمة زائدة بعد دو — راست — لا بأس، تابع' });
    expect(result.extras[0].played.qIndex).toBe(A4);
    expect(result.score).toBe(100);
    expect(result.headlineAr).toBe('أحسنت — اجتزت تمرين «سلم دو» بنتيجة ١٠٠٪');
    const clean = gradeTake(playedRun([[C4], [D4], [E4]]), cde, defaultGradingConfig, title, false);
    expect(clean.headlineAr).toBe('ممتاز! أنجزت «سلم دو» بلا خطأ واحد ✓');
  });

  // The shipped titles are orders, a melody's title a name: each headline stays one sentence.
  it.each([
    ['اعزف سلم دو الكبير على العود', [[C4], [D4], [E4]], 'ممتاز! أنجزت «اعزف سلم دو الكبير على العود» بلا خطأ واحد ✓'],
    ['غنِّ جنس راست', [[C4], [D4, -20], [E4]], 'أحسنت — اجتزت تمرين «غنِّ جنس راست» بنتيجة ٩٠٪'],
    ['لحن العيد', [[C4], [D4, -20], [E4]], 'أحسنت — اجتزت تمرين «لحن العيد» بنتيجة ٩٠٪'],
  ] as const)('writes the headline of %s around its title', (exerciseTitle, notes, headline) => {
    const result = gradeTake(playedRun(notes), cde, defaultGradingConfig, exerciseTitle, false);
    expect(result.headlineAr).toBe(headline);
  });

  it.each([
    ['a quarter tone below, named with the target letter', Ed4, 0, -50, 'راجع',
      'عزفت مي نصف بيمول — سيكاه بدل مي — بوسليك — الفرق ربع تون، وهو نغمة أخرى تماماً في الموسيقى العربية'],
    ['a quarter tone above at −25 cents: 25 cents off is still good', 129, -25, 25, 'جيد',
      'عزفت مي نصف دييز بدل مي — بوسليك — الفرق ربع تون، وهو نغمة أخرى تماماً في الموسيقى العربية'],
    ['a half tone above, still spelled on E', F4, 4, 104, 'راجع', 'عزفت مي دييز — جهاركاه بدل مي — بوسليك في النغمة الأولى'],
  ])('a wrong note: %s', (_why, q, offset, cents, grade, message) => {
    const result = gradeTake([played(q, offset)], targetsOf({ notes: ['E4'] }), defaultGradingConfig, title, false);
    expect(result.verdicts[0]).toMatchObject({ outcome: 'wrong', centsError: cents, pitchGrade: grade, messageAr: message });
    expect(result.weakest?.index).toBe(0);
    expect(result.score).toBe(grade === 'جيد' ? 70 : 25);
  });

  it.each([
    ['on the beat', 0.01, 'ممتاز', '', 100],
    ['50 ms early', -0.05, 'ممتاز', '', 100],
    ['70 ms late', 0.07, 'جيد', ' — تأخّرت عن الضربة ٧٠ جزءاً من الثانية — خلّيك مع البندول', 93],
    ['130 ms early', -0.13, 'راجع', ' — استعجلت على الضربة — كنت متقدّماً ١٣٠ جزءاً من الثانية', 81],
  ])('timing %s', (_why, error, grade, suffix, score) => {
    const targets = targetsOf({ notes: ['C4'], metronome: { bpm: 60, beatsPerNote: 2 } }, 2);
    const note = played(C4, 2, 10 + error);
    const result = gradeTake([note], targets, defaultGradingConfig, title, true);
    expect(result.verdicts[0].timingError).toBeCloseTo(error, 9);
    expect(result.verdicts[0].timingGrade).toBe(grade);
    expect(result.verdicts[0].messageAr).toBe('أحسنت — دو — راست مضبوطة تماماً' + suffix);
    expect(result.score).toBe(score);
    // Timing never reaches the headline.
    expect(result.headlineAr.startsWith('ممتاز!')).toBe(true);
    const untimed = gradeTake([note], targets, defaultGradingConfig, title, false);
    expect(untimed.verdicts[0].timingGrade).toBeNull();
  });

  it('says it heard nothing when nothing was played', () => {
    const result = gradeTake([], cde, defaultGradingConfig, title, false);
    expect(result).toMatchObject({ score: 0, passed: false, headlineAr: 'لم أسمع عزفاً — تأكّد من الميكروفون ثم أعد المحاولة' });
    expect(result.verdicts.every((v) => v.outcome === 'missed')).toBe(true);
    expect(result.weakest?.index).toBe(0);
  });

  it('fails below the pass mark and scores an exercise without targets as 0', () => {
    const result = gradeTake(playedRun([[C4, 20], [D4, 40], [A4]]), cde, defaultGradingConfig, title, false);
    expect(result.score).toBe(Math.round(((0.7 + 0.25 + 0.25) / 3) * 100));
    expect(result.headlineAr).toBe('قريب! نتيجتك ٤٠٪ — راجع النغمات المعلّمة وأعد المحاولة');
    expect(result.weakest?.index).toBe(2);
    expect(gradeTake(playedRun([[C4]]), [], defaultGradingConfig, title, false).score).toBe(0);
  });
});
