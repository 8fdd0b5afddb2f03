// @vitest-environment jsdom
// The exercise frame: its title and the way back to the lesson that holds the exercise.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { ExerciseFrame } from './ExerciseFrame';

afterEach(cleanup);

describe('ExerciseFrame', () => {
  it.each([
    ['u0-e4-write-re-major', 'اكتب سلم ري الكبير', '→ السلم الكبير', { name: 'lesson', id: 'u0-l4-major-scale' }],
    ['u0-e7v-violin-quiz', 'احفظ أماكن الأصابع على الكمنجة', '→ أوتار الكمنجة وأماكن الأصابع', { name: 'lesson', id: 'u0-l6v-violin-strings' }],
  ])('heads %s with its title and leads back to its lesson', (id, title, back, target) => {
    const navigate = vi.fn();
    render(<ExerciseFrame route={{ name: 'exercise', id }} navigate={navigate} />);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe(title);
    fireEvent.click(screen.getByText(back));
    expect(navigate).toHaveBeenCalledWith(target);
  });

  it('warns about an unknown exercise and leads back to the journey', () => {
    const navigate = vi.fn();
    render(<ExerciseFrame route={{ name: 'exercise', id: 'nope' }} navigate={navigate} />);
    expect(screen.getByRole('alert').textContent).toBe('لم أجد هذا التمرين');
    fireEvent.click(screen.getByText('→ رجوع إلى الرحلة'));
    expect(navigate).toHaveBeenCalledWith({ name: 'journey' });
  });
});
