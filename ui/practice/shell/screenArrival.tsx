// What the student finds on arriving at a screen: its top, with keyboard focus on its heading —
// except the journey, which reopens where they left it, so a lesson finished far down the list
// does not send them back to its start.
import { useLayoutEffect, useRef, type RefObject, type UIEvent } from 'react';
import type { Route } from '../widgets/routes';

interface ScreenArrival {
  /** Puts the student at the new screen's top (or last place) with focus on its heading. */
  arrive: () => void;
  /** The main area's scroll handler, which remembers the student's place on the journey. */
  rememberPlace: (event: UIEvent<HTMLElement>) => void;
}

export function useScreenArrival(main: RefObject<HTMLElement | null>, route: Route): ScreenArrival {
  const journeyPlace = useRef(0);
  const onJourney = route.name === 'journey';
  return {
    arrive: () => {
      const area = main.current;
      if (!area) return;
      // Without it focus falls to the page's body, and the next key press starts from nowhere.
      (area.querySelector<HTMLElement>('h1') ?? area).focus({ preventScroll: true });
      area.scrollTop = onJourney ? journeyPlace.current : 0;
    },
    rememberPlace: (event) => {
      if (onJourney) journeyPlace.current = event.currentTarget.scrollTop;
    },
  };
}

/**
 * Placed after a screen, keyed by its route: it mounts with the screen's content, so a screen
 * whose module loads on first opening gets its arrival once its heading exists.
 */
export function Arrival({ arrive }: { arrive: () => void }) {
  useLayoutEffect(arrive, []); // a new screen, and only then
  return null;
}
