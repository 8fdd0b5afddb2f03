// @vitest-environment jsdom
// The exercise screen as the mirror's host: the onsets heard so far reach the mirror while the take
// is recorded, and the mirror's deafness alarm shows as a warning while the take still listens.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emitLocal } from '../audio/bridge';
import type { PlayExercise as PlayExerciseRecord } from '../curriculum/types';
import { progressStore } from '../store/progressStore';
import type { MirrorPanelProps } from '../../mirror/panel/MirrorPanel';
import { PlayExercise } from './PlayExercise';

vi.mock('../../model/views/StaffView', () => ({ StaffView: () => <div /> }));
// The panel stands in for the camera: the test reads and calls what the screen hands it.
const panel: { props: MirrorPanelProps | null } = { props: null };
vi.mock('../../mirror/panel/MirrorPanel', () => ({
  MirrorPanel: (props: MirrorPanelProps) => {
    panel.props = props;
    return null;
  },
}));
Element.prototype.scrollIntoView = () => undefined;

const exercise: PlayExerciseRecord = { id: 'test-deaf', type: 'play', titleAr: 'أربع نغمات', notes: ['C4', 'D4', 'E4', 'F4'] };
const startStop = () => document.querySelector('.start-stop') as HTMLElement;
const ALARM = 'توقّف لحظة — أراك تعزف ولا يصل إليّ صوت. راجع مدخل الصوت في الإعدادات';

beforeEach(() => {
  progressStore.resetStore();
  progressStore.updateSettings({ mirror: true });
  panel.props = null;
});
afterEach(cleanup);

describe('the mirror deafness input', () => {
  it('hands the mirror the onsets heard so far in the take, and only this take’s', () => {
    render(<PlayExercise exercise={exercise} />);
    act(() => emitLocal('audio://onset', { t: 0.5, strength: 100 }));
    fireEvent.click(startStop());
    expect(panel.props?.recording).toBe(true);
    expect(panel.props?.getOnsets()).toEqual([]);
    act(() => emitLocal('audio://onset', { t: 1.5, strength: 100 }));
    expect(panel.props?.getOnsets().map((o) => o.t)).toEqual([1.5]);
  });

  it('shows the alarm while the take listens, and drops it when the take ends or another starts', () => {
    render(<PlayExercise exercise={exercise} />);
    fireEvent.click(startStop());
    expect(screen.queryByText(ALARM)).toBeNull();
    act(() => panel.props?.onDeafness?.());
    expect(screen.getByText(ALARM).getAttribute('role')).toBe('status');
    fireEvent.click(startStop());
    expect(screen.queryByText(ALARM)).toBeNull();
    fireEvent.click(startStop());
    expect(panel.props?.recording).toBe(true);
    expect(screen.queryByText(ALARM)).toBeNull();
  });
});
