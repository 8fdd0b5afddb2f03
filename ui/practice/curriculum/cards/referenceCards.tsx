// Cards drawn from the music model itself rather than from the unit file: the accidentals, the
// note values, the Eastern names of rast, and the five registers to listen to.
import { accidentals, type AccidentalGroup } from '../../../model/accidentals';
import { formatNumber, localDigits } from '../../../model/arabicText';
import { maqamById, maqamNotes } from '../../../model/catalogues';
import { durations } from '../../../model/durations';
import { easternName, parseNote } from '../../../model/notes';
import { PlainTable } from './textCards';
import { playOne } from './playback';

const accidentalGroups: readonly { group: AccidentalGroup; headAr: string }[] = [
  { group: 'رفع', headAr: 'علامات الرفع' },
  { group: 'خفض', headAr: 'علامات الخفض' },
  { group: 'إلغاء', headAr: 'علامة الإلغاء' },
];

export function AccidentalsCardView() {
  return (
    <div className="accidentals-card">
      {accidentalGroups.map(({ group, headAr }) => (
        <section key={group} className="accidental-group">
          <h3>{headAr}</h3>
          <ul>
            {accidentals.filter((a) => a.group === group).map((a) => (
              <li key={a.id} className="accidental-row">
                <span className="accidental-glyph" aria-hidden="true">{a.glyph}</span>
                <span className="accidental-name">{a.nameAr}</span>
                <span className="muted">{localDigits(a.sizeAr)}</span>
                {a.glossEn && <span className="term-en" lang="en" dir="ltr">{a.glossEn}</span>}
              </li>
            ))}
          </ul>
        </section>
      ))}
    </div>
  );
}

export function DurationsCardView() {
  return (
    <table className="plain-table durations-table">
      <thead>
        <tr>{['الشكل', 'الاسم', 'بالفرنسية', 'النبضات'].map((h) => <th key={h} scope="col">{h}</th>)}</tr>
      </thead>
      <tbody>
        {durations.map((d) => (
          <tr key={d.id}>
            <td><span className="duration-glyph" aria-label={d.glossEn}>{d.glyph}</span></td>
            <td>{d.nameAr}</td>
            <td lang="fr" dir="ltr">{d.nameFr}</td>
            <td>{formatNumber(d.beats)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

/** The rast scale's rows: solfège with its accidental, Eastern name against rast as tonic, Latin. */
export function easternNameRows(): string[][] {
  const notes = maqamNotes(maqamById('rast'));
  const tonic = notes[0].qIndex;
  return notes.map((n) => [
    n.accidental.id === 'natural' ? n.solfege : `${n.solfege} ${n.accidental.nameAr}`,
    easternName(n.qIndex, tonic) ?? '—',
    n.latin,
  ]);
}

export function EasternNamesCardView() {
  return <PlainTable headers={['الصولفيج', 'الاسم الشرقي', 'الكتابة']} rows={easternNameRows()} />;
}

export const registerNotes: readonly { nameAr: string; spec: string }[] = [
  { nameAr: 'الغليظ', spec: 'F2' },
  { nameAr: 'القرار', spec: 'D3' },
  { nameAr: 'الوسطى', spec: 'C4' },
  { nameAr: 'الجواب', spec: 'C5' },
  { nameAr: 'الحاد', spec: 'C6' },
];

export function RegistersCardView() {
  return (
    <div className="registers-card row wrap">
      {registerNotes.map(({ nameAr, spec }) => {
        const note = parseNote(spec);
        return (
          <button key={spec} type="button" className="register-button" onClick={() => playOne(note.qIndex)}>
            <span>{nameAr}</span>
            <span className="term-en" dir="ltr">{note.latin}</span>
          </button>
        );
      })}
    </div>
  );
}
