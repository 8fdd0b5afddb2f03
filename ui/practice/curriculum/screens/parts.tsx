// Badges and chips shared by the journey, the lesson and the exercise frame.
import type { ReactNode } from 'react';
import type { BadgeTone } from '../progressRules';

export function Badge({ tone, children }: { tone: BadgeTone; children: ReactNode }) {
  return <span className={`badge badge-${tone}`}>{children}</span>;
}

export function VerbChip({ verb, accented = false }: { verb: string; accented?: boolean }) {
  return <span className={accented ? 'verb-chip accented' : 'verb-chip'}>{verb}</span>;
}

// Back points to the start of the line, which reads from the right.
export function BackButton({ label, onClick }: { label: string; onClick: () => void }) {
  return <button type="button" className="ghost back-button" onClick={onClick}>{'→ ' + label}</button>;
}
