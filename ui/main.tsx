import { StrictMode, useEffect } from 'react';
import { createRoot } from 'react-dom/client';
import { bundledFacesLoaded } from './model/font';
import './practice/shell/shell.css';
import { announceReady } from './practice/audio/bridge';
import { afterFirstFrame } from './practice/shell/firstFrame';
import { App } from './practice/shell/App';
import { startUp } from './practice/shell/startUp';
import { TopBoundary } from './practice/shell/boundaries';

// Tell the Core the window may be shown once the first frame is drawn. Without the Core nothing
// is sent.
function useReadyAfterFirstFrame(): void {
  useEffect(() => afterFirstFrame(() => void announceReady()), []);
}

// The hand-off sits outside the top-level boundary, so a window whose frame failed still shows
// its error page at once instead of waiting for the Core's fallback.
function Root() {
  useReadyAfterFirstFrame();
  return (
    <TopBoundary>
      <App />
    </TopBoundary>
  );
}

void startUp();
void bundledFacesLoaded().then(() =>
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <Root />
    </StrictMode>,
  ),
);
