// A range slider in whole steps whose arrow keys follow its thumb. In a right-to-left page the
// thumb of a higher value stands further left, yet some engines (WebKitGTK among them) still raise
// the value for ArrowRight and so move the thumb against the key.
import type { KeyboardEvent } from 'react';

/** How much a horizontal arrow key changes the value, or undefined for any other key. */
export function horizontalArrowStep(key: string, rightToLeft: boolean): number | undefined {
  const towardRight = key === 'ArrowRight' ? 1 : key === 'ArrowLeft' ? -1 : undefined;
  if (towardRight === undefined) return undefined;
  return rightToLeft ? -towardRight : towardRight;
}

interface SliderProps {
  label: string;
  name: string;
  min: number;
  max: number;
  value: number;
  onChange: (value: number) => void;
}

export function Slider({ label, name, min, max, value, onChange }: SliderProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const step = horizontalArrowStep(event.key, event.currentTarget.matches(':dir(rtl)'));
    if (step === undefined) return;
    event.preventDefault();
    const next = Math.min(max, Math.max(min, value + step));
    if (next !== value) onChange(next);
  };
  return (
    <label className="slider">
      <span>{label}</span>
      <input type="range" name={name} min={min} max={max} step={1} value={value}
        onChange={(event) => onChange(Number(event.target.value))} onKeyDown={onKeyDown} />
    </label>
  );
}
