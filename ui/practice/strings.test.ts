import { describe, expect, it } from 'vitest';
import { strings, translate, translateIn, type StringTable } from './strings';

const table: StringTable = {
  journey: { status: { done: 'مكتمل' } },
  live: { raise: 'ارفع قليلاً — {cents} سنت' },
  result: { pass: 'أحسنت — اجتزت {title} بنتيجة {score}٪' },
};

describe('translateIn', () => {
  it.each([
    ['a text', 'journey.status.done', undefined, 'مكتمل'],
    ['a group is not a text', 'journey.status', undefined, 'journey.status'],
    ['a missing section', 'nothing.here', undefined, 'nothing.here'],
    ['a missing key', 'journey.status.gone', undefined, 'journey.status.gone'],
    ['a key below a text', 'journey.status.done.more', undefined, 'journey.status.done.more'],
    ['an inherited name is not a key', 'journey.toString', undefined, 'journey.toString'],
    ['no values keeps the placeholder', 'live.raise', undefined, 'ارفع قليلاً — {cents} سنت'],
    ['a value fills its placeholder', 'live.raise', { cents: '١٢' }, 'ارفع قليلاً — ١٢ سنت'],
    ['numbers are written as text', 'result.pass', { title: 'التمرين', score: 80 }, 'أحسنت — اجتزت التمرين بنتيجة 80٪'],
    ['a placeholder without a value stays', 'result.pass', { score: 80 }, 'أحسنت — اجتزت {title} بنتيجة 80٪'],
  ])('%s', (_why, key, values, expected) => {
    expect(translateIn(table, key, values)).toBe(expected);
  });
});

describe('translate', () => {
  it('reads the application table', () => {
    expect(translate('nav.journey')).toBe('الرحلة');
    expect(translate('journey.status')).toBe('journey.status');
    expect(Object.keys(strings)).toEqual(expect.arrayContaining(['exercise', 'feedback', 'vision', 'compose']));
  });
});
