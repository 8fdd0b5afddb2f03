// What the student finds on arriving at a screen: its top, with keyboard focus on its heading —
// except the journey, which reopens where they left it, so a lesson finished far down the list
// does not send them back to its start.
import { useLayoutEffect, useRef, type RefObject, type UIEvent } from 'react';
import { routeKey, type Route } from '../widgets/routes';

/** Returns the scroll handler for the main area, which remembers the student's place on the journey. */
export function useScreenArrival(main: RefObject<HTMLElement | null>, route: Route): (event: UIEvent<HTMLElement>) => void {
  const journeyPlace = useRef(0);
  const onJourney = route.name === 'journey';
  useLayoutEffect(() => {
    const area = main.current;
    if (!area) return;
    // Without it focus falls to the page's body, and the next key press starts from nowhere.
    (area.querySelector<HTMLElement>('h1') ?? area).focus({ preventScroll: true });
    area.scrollTop = onJourney ? journeyPlace.current : 0;
  }, [routeKey(route)]); // a new screen, and only then

  return (event) => {
    if (onJourney) journeyPlace.current = event.currentTarget.scrollTop;
  };
}
