import { describe, expect, it } from 'vitest';
import { translate } from '../../practice/strings';
import { framingLine, type ChecklistId, type FramingIssue } from '../framing/framing';
import type { UnavailableReason } from '../capture/cameraSession';
import { problemTexts } from '../notes/takeNotes';

const reasons: UnavailableReason[] = ['unsupported', 'modelMissing', 'denied', 'noDevice', 'failed'];
const issues: FramingIssue[] = ['noHand', 'tooFar', 'tooClose', 'tooDark', 'tooSlow'];
const checks: ChecklistId[] = ['light', 'distance', 'bothHands', 'roles'];

// Keys are built from state names, so a renamed state would otherwise show a bare key.
const keys = [
  ...reasons.map((reason) => `vision.unavailable.${reason}`),
  ...issues.map((issue) => framingLine(true, { ok: false, issues: [issue], primary: issue }).key),
  framingLine(false, { ok: true, issues: [], primary: null }).key,
  framingLine(true, { ok: true, issues: [], primary: null }).key,
  ...checks.flatMap((id) => [`vision.setup.${id}`, `vision.setup.${id}Fix`]),
  'vision.setup.title', 'vision.setup.limits', 'vision.hands.none', 'vision.hands.unsure', 'vision.hands.seen',
  'vision.title', 'vision.enable', 'vision.disable', 'vision.starting', 'vision.settingsLabel', 'vision.settingsHelp',
  'vision.whereToFind', 'vision.privacy', 'vision.smaller', 'vision.bigger', 'vision.dock', 'vision.undock',
  'usage.recording', 'usage.recordingFrames',
  // Keys chosen by state: the problems' warnings and the zoom's captions.
  ...Object.values(problemTexts).flat(), 'vision.zoom.waiting', 'vision.zoom.lost',
];

describe('mirror texts', () => {
  it.each(keys)('%s has an Arabic text', (key) => {
    expect(translate(key)).not.toBe(key);
    expect(translate(key)).toMatch(/[\u0600-\u06FF]/);
  });

  it.each([
    { key: 'vision.framing.tooDark', text: 'الغرفة معتمة — أضئ ضوءاً من أمامك' },
    { key: 'vision.unavailable.noDevice', text: 'لم أجد كاميرا متّصلة' },
    { key: 'vision.setup.rolesFix', text: 'حرّك ريشتك قليلاً — أميّز اليدين من حركتهما لا من شكلهما' },
  ])('$key reads as given', ({ key, text }) => {
    expect(translate(key)).toBe(text);
  });

  it('points the missing-model text at the step that installs the files', () => {
    expect(translate('vision.unavailable.modelMissing')).toMatch(/^ملفات المرآة غير مثبّتة — .*\.\/ludara run/);
  });
});
