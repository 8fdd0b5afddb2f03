// Pairs played notes with target notes by exact quarter-tone equality, greedily, allowing one
// skipped target or one extra note at a time; whatever else lines up is a wrong note.
// Exports: Alignment, ExtraPlacement, alignNotes.

export interface ExtraPlacement {
  /** Index into the played notes. */
  played: number;
  /** Index of the target it follows; −1 before the first. */
  afterIndex: number;
}

export interface Alignment {
  /** For each target, the index of its played note, or null when it was missed. */
  pairing: (number | null)[];
  extras: ExtraPlacement[];
}

export function alignNotes(played: readonly { qIndex: number }[], targets: readonly { qIndex: number }[]): Alignment {
  const pairing: (number | null)[] = targets.map(() => null);
  const extras: ExtraPlacement[] = [];
  let s = 0;
  let p = 0;
  while (s < targets.length && p < played.length) {
    const q = played[p].qIndex;
    if (q === targets[s].qIndex) {
      pairing[s] = p;
      s += 1;
    } else if (s + 1 < targets.length && q === targets[s + 1].qIndex) {
      pairing[s + 1] = p;
      s += 2;
    } else if (p + 1 < played.length && played[p + 1].qIndex === targets[s].qIndex) {
      extras.push({ played: p, afterIndex: s - 1 });
    } else {
      pairing[s] = p;
      s += 1;
    }
    p += 1;
  }
  for (; p < played.length; p++) extras.push({ played: p, afterIndex: targets.length - 1 });
  return { pairing, extras };
}
