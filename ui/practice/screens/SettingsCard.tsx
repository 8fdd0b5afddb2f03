// One card of the settings screen: a titled section, named by `id` for the tests and the tour.
import type { ReactNode } from 'react';

export function Card({ title, note, children, id }: { title: string; note?: string; children?: ReactNode; id: string }) {
  return (
    <section className="card" data-card={id}>
      <h2>{title}</h2>
      {note && <p className="muted">{note}</p>}
      {children}
    </section>
  );
}
