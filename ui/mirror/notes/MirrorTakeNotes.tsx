// What the mirror says under a graded take: the warnings where sight and hearing disagree, and
// the one note it chose, marked as advice outside the score.
// Exports: MirrorTakeNotes, CameraRemark.
import { translate } from '../../practice/strings';
import type { Explanation } from './fusion';
import { chooseNote, explanationText, noteText, problemTexts, type MirrorNotes } from './takeNotes';

function NotesCard({ children }: { children: React.ReactNode }) {
  return (
    <section className="card mirror-notes" data-card="mirror-notes">
      <h2>{translate('vision.notes.title')}</h2>
      {children}
    </section>
  );
}

export function MirrorTakeNotes({ notes }: { notes: MirrorNotes | null }) {
  if (!notes?.attempted) return null;
  if (!notes.usable) return <NotesCard><p data-note="unusable">{translate('vision.notes.unusable')}</p></NotesCard>;
  const note = chooseNote(notes);
  return (
    <>
      {notes.problem && problemTexts[notes.problem].map((key) => (
        <div key={key} className="notice warning" role="status" data-problem={notes.problem}>{translate(key)}</div>
      ))}
      {note && (
        <NotesCard>
          <p className="muted small">{translate('vision.notes.disclaimer')}</p>
          <p data-note={note.kind}>{noteText(note)}</p>
        </NotesCard>
      )}
    </>
  );
}

/** Under a missed note's message: what the camera saw where the note should have been. */
export function CameraRemark({ explanation }: { explanation: Explanation }) {
  return (
    <span className="camera-remark small" data-explanation={explanation}>
      <span className="tag">{translate('vision.byCamera')}</span> {explanationText(explanation)}
    </span>
  );
}
