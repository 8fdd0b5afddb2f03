// Practice time per UTC calendar day, and the streak of consecutive days built from it.

export interface PracticeSession {
  date: string; // year-month-day, UTC
  seconds: number;
}

const DAY_MS = 24 * 60 * 60 * 1000;

export function utcDate(at: Date): string {
  return at.toISOString().slice(0, 10);
}

/** Adds whole seconds to today's entry; amounts under a second are not practice. */
export function withPracticeTime(sessions: readonly PracticeSession[], seconds: number, now: Date): PracticeSession[] {
  if (!(seconds >= 1) || !Number.isFinite(seconds)) return [...sessions];
  const today = utcDate(now);
  const added = Math.round(seconds);
  const index = sessions.findIndex((s) => s.date === today);
  if (index < 0) return [...sessions, { date: today, seconds: added }];
  return sessions.map((s, i) => (i === index ? { ...s, seconds: s.seconds + added } : s));
}

export function streakDays(sessions: readonly PracticeSession[], now: Date): number {
  const practised = new Set(sessions.filter((s) => s.seconds > 0).map((s) => s.date));
  if (practised.size === 0) return 0;
  let day = now.getTime();
  if (!practised.has(utcDate(new Date(day)))) day -= DAY_MS;
  let streak = 0;
  while (practised.has(utcDate(new Date(day)))) {
    streak += 1;
    day -= DAY_MS;
  }
  return streak;
}

export function totalPracticeSeconds(sessions: readonly PracticeSession[]): number {
  return sessions.reduce((sum, s) => sum + s.seconds, 0);
}
