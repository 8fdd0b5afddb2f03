export function PageHead({ title, subtitle }: { title: string; subtitle?: string }) {
  return (
    <header className="page-head">
      <h1 tabIndex={-1}>{title}</h1>
      {subtitle && <p className="muted">{subtitle}</p>}
    </header>
  );
}
