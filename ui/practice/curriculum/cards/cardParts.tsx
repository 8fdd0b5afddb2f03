// Small pieces shared by the lesson's cards: term chips with their glosses, and callouts.
import type { Chip } from '../types';

export function TermChip({ chip }: { chip: Chip }) {
  const { ar, en, glossAr } = chip;
  return (
    <span className="term-chip" tabIndex={glossAr ? 0 : undefined} data-gloss={glossAr}>
      <span>{ar}</span>
      {en && <span className="term-en" lang="en" dir="ltr">{en}</span>}
      {glossAr && <span className="visually-hidden">{`: ${glossAr}`}</span>}
    </span>
  );
}

export function ChipRow({ chips }: { chips?: readonly Chip[] }) {
  if (!chips?.length) return null;
  return <div className="chip-row">{chips.map((chip, i) => <TermChip key={i} chip={chip} />)}</div>;
}

export function Callouts({ texts }: { texts?: readonly string[] }) {
  if (!texts?.length) return null;
  return <div className="chip-row callouts">{texts.map((text, i) => <span key={i} className="callout">{text}</span>)}</div>;
}
