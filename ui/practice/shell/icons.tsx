// Line icons drawn in a 24-unit box with round strokes.
import type { ReactElement } from 'react';
import type { IconName } from '../widgets/routes';

const PATHS: Record<IconName, ReactElement> = {
  journey: <path d="M4 20c5 0 3-6 8-6s4-5 6-5M18 9V3l3 1.5-3 1.5M4 20h0" />,
  tuner: <path d="M4 16a8 8 0 0 1 16 0M12 16l4-6M7.5 11.5l-1-1M12 8V6.5M16.5 11.5l1-1M3 19h18" />,
  freeplay: <path d="M9 18V6l10-2v12M9 18a2.5 2 0 1 1-5 0a2.5 2 0 1 1 5 0M19 16a2.5 2 0 1 1-5 0a2.5 2 0 1 1 5 0M9 10l10-2" />,
  compose: <path d="M4 20l1-4L16 5l3 3L8 19zM14 7l3 3M4 20h16" />,
  progress: <path d="M4 20V10M10 20V4M16 20v-7M22 20H2" />,
  settings: <path d="M12 15a3 3 0 1 0 0-6a3 3 0 1 0 0 6M12 2v3M12 19v3M2 12h3M19 12h3M4.9 4.9l2.1 2.1M17 17l2.1 2.1M4.9 19.1L7 17M17 7l2.1-2.1" />,
  metronome: <path d="M8 3h8l4 18H4zM12 17l5-11M7 17h10" />,
  tone: <path d="M4 10v4h4l5 4V6L8 10zM16 9a4 4 0 0 1 0 6M18.5 6.5a8 8 0 0 1 0 11" />,
  close: <path d="M6 6l12 12M18 6L6 18" />,
  tools: <path d="M14.5 6.5a4 4 0 0 0 5 5L12 19a2 2 0 0 1-3-3l7.5-7.5a4 4 0 0 0-2-2M4 4l5 5M4 8V4h4" />,
};

export function Icon({ name, size = 20 }: { name: IconName; size?: number }) {
  return (
    <svg className="icon" width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="currentColor"
      strokeWidth={1.6} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      {PATHS[name]}
    </svg>
  );
}

/** Stands in for the brand image when it is missing. */
export function BrandMark({ size = 34 }: { size?: number }) {
  return (
    <svg className="brand-mark" width={size} height={size} viewBox="0 0 34 34" fill="none" stroke="#d9a441"
      strokeWidth={1.8} strokeLinecap="round" aria-hidden="true">
      <circle cx="17" cy="17" r="15" />
      <path d="M11 23c0-6 3-11 6-13M17 10c3 2 6 7 6 13M9 18h16" />
    </svg>
  );
}
