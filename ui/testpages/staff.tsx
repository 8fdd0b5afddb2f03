// Fixture page for the staff view, served only by the dev server to the browser tests.
import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';
import '../model/font';
import { jinsSegments, maqamById, maqamNotes } from '../model/catalogues';
import { parseNote } from '../model/notes';
import { StaffView } from '../model/views/StaffView';
import { musicFontsReady } from '../model/views/staffEngraving';

const rast = maqamById('rast');
const rastNotes = maqamNotes(rast);
const rastBrackets = jinsSegments(rast);
const graded = ['C4', 'Ed4', 'F4'].map(parseNote);
const rhythm = ['C4', 'D4', 'Ed4', 'F4', 'G4', 'A4', 'Bd4', 'C5', 'D5'].map(parseNote);

declare global {
  interface Window {
    staffFixtures: { setCaption(text: string): void; setActive(index: number): void; setGrowing(count: number): void };
  }
}

function Fixtures() {
  const [caption, setCaption] = useState('مقام الراست');
  const [active, setActive] = useState(1);
  const [growing, setGrowing] = useState(0);
  window.staffFixtures = { setCaption, setActive, setGrowing };
  return (
    <>
      <section data-fixture="rast-half" style={{ width: 316 }}>
        <StaffView notes={rastNotes} brackets={rastBrackets} showEasternNames showDegrees showIntervalArcs doubleBar caption={caption} />
      </section>
      <section data-fixture="rast-full" style={{ width: 900, marginTop: 16 }}>
        <StaffView notes={rastNotes} brackets={rastBrackets} showEasternNames showIntervalArcs doubleBar />
      </section>
      <section data-fixture="verdicts" style={{ width: 900, marginTop: 16 }}>
        <StaffView notes={graded} verdicts={['ممتاز', null, 'راجع']} activeIndex={active} showNoteNames />
      </section>
      <section data-fixture="rhythm" style={{ width: 900, marginTop: 16 }}>
        <StaffView
          notes={rhythm}
          durations={['qd', '8', '8r', '8', '8', '8', 'h', 'q', 'qr']}
          tuplets={[[3, 4, 5]]}
          showNoteNames
          showDegrees
          doubleBar
        />
      </section>
      <section data-fixture="failure" style={{ width: 900, marginTop: 16 }}>
        <StaffView notes={graded} durations={['q', 'zz', 'q']} />
      </section>
      {/* Staff writing at the window's smallest size: a 558 px card whose staff starts empty. */}
      <section data-fixture="growing" style={{ width: 558, marginTop: 16 }}>
        <StaffView notes={rastNotes.slice(0, growing)} showNoteNames showDegrees />
      </section>
      <section data-fixture="empty" style={{ width: 900, marginTop: 16 }}>
        <StaffView notes={[]} />
      </section>
    </>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Fixtures />
  </StrictMode>,
);

// Engraving starts once the music font is in; give the self-sizing pass a few frames.
void musicFontsReady().then(() => {
  setTimeout(() => {
    document.body.dataset.ready = '1';
  }, 300);
});
