// Cards made of words: a paragraph with its terms, a root and its leaves, a plain table.
import type { ConceptCard, TableCard, TreeCard } from '../types';
import { ChipRow } from './cardParts';

export function ConceptCardView({ card }: { card: ConceptCard }) {
  return (
    <div className="concept-card">
      <p className="concept-text">{card.textAr}</p>
      <ChipRow chips={card.chips} />
    </div>
  );
}

export function TreeCardView({ card }: { card: TreeCard }) {
  return (
    <div className="tree-card">
      <div className="tree-root">{card.rootAr}</div>
      <ul className="tree-leaves">
        {card.children.map((leaf, i) => (
          <li key={i} className="tree-leaf">
            <span>{leaf.ar}</span>
            {leaf.en && <span className="term-en" lang="en" dir="ltr">{leaf.en}</span>}
          </li>
        ))}
      </ul>
    </div>
  );
}

export function TableCardView({ card }: { card: TableCard }) {
  return (
    <div className="table-card">
      {card.titleAr && <h3>{card.titleAr}</h3>}
      <PlainTable headers={card.headersAr} rows={card.rows} />
    </div>
  );
}

export function PlainTable({ headers, rows }: { headers: readonly string[]; rows: readonly (readonly string[])[] }) {
  return (
    <table className="plain-table">
      <thead>
        <tr>{headers.map((h, i) => <th key={i} scope="col">{h}</th>)}</tr>
      </thead>
      <tbody>
        {rows.map((row, r) => <tr key={r}>{row.map((cell, c) => <td key={c}>{cell}</td>)}</tr>)}
      </tbody>
    </table>
  );
}
