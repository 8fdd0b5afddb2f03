import type { Navigate, Route } from './routes';

/** What every screen receives from the shell. */
export interface ScreenProps {
  route: Route;
  navigate: Navigate;
}
