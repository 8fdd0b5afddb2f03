// The settings card of the student's data: save a backup, restore the whole progress from one,
// and erase everything. Restoring and erasing both ask first, in the page's own dialog.
import { useEffect, useRef, useState } from 'react';
import { hasCore } from '../audio/bridge';
import { onCoreEvent } from '../audio/transport';
import { attemptDate } from '../progress/progressSummary';
import { backupFileName } from '../store/backup';
import { progressStore } from '../store/progressStore';
import { readRestorable, type BackupSummary } from '../store/restore';
import type { ProgressStore } from '../store/records';
import { translate } from '../strings';
import { formatNumber } from '../../model/arabicText';
import { ConfirmDialog } from '../widgets/ConfirmDialog';
import { openTextFile, saveTextFile } from '../widgets/fileTransfer';
import { restoreProgress, type RestoreOutcome } from './restoreProgress';
import { Card } from './SettingsCard';

// What the card says under its buttons: a plain line, or a line and a file path.
interface Report {
  text: string;
  path?: string;
  warning?: boolean;
}

function outcomeReport(outcome: RestoreOutcome): Report {
  if (!outcome.restored) return { text: translate(`settings.restore.${outcome.why}`), warning: true };
  const done = translate('settings.restore.done');
  if ('downloaded' in outcome.kept) {
    return { text: `${done} ${translate('settings.restore.keptDownload')}`, path: outcome.kept.downloaded };
  }
  return { text: `${done} ${translate('settings.restore.keptAt')}`, path: outcome.kept.path };
}

function BackupSummaryList({ summary }: { summary: BackupSummary }) {
  const rows: Array<[string, string]> = [
    ['savedAt', attemptDate(summary.savedAt)],
    ['lessonsDone', formatNumber(summary.lessonsDone)],
    ['attempts', formatNumber(summary.attempts)],
    ['melodies', formatNumber(summary.melodies)],
  ];
  return (
    <dl className="backup-summary" aria-label={translate('settings.restore.holds')}>
      {rows.map(([key, value]) => (
        <div key={key} data-holds={key}>
          <dt>{translate(`settings.restore.${key}`)}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

function ReportLine({ report }: { report: Report }) {
  return (
    <div className={`notice${report.warning ? ' warning' : ''}`} data-notice="data" role="status">
      {report.text}
      {report.path && <> <bdi className="file-path" dir="ltr">{report.path}</bdi></>}
    </div>
  );
}

/**
 * Saves a backup and says where it went: the application's shell tells the page where the
 * student saved it in the dialog (`file://saved`); a browser only says that it downloaded it.
 */
function useExport(setReport: (report: Report | undefined) => void) {
  const waiting = useRef(false);
  useEffect(() => onCoreEvent((name, payload) => {
    if (name !== 'file://saved' || !waiting.current) return;
    waiting.current = false;
    const { path, cancelled } = payload as { path?: unknown; cancelled?: unknown };
    if (typeof path === 'string') setReport({ text: translate('settings.exported'), path });
    else if (cancelled !== true) setReport({ text: translate('settings.exportFailed'), warning: true });
  }), [setReport]);
  return () => {
    setReport(undefined);
    const name = backupFileName(new Date());
    saveTextFile(name, progressStore.exportBackup());
    if (hasCore()) waiting.current = true;
    else setReport({ text: translate('settings.exportDownloaded'), path: name });
  };
}

function useRestore(setReport: (report: Report | undefined) => void) {
  const [pending, setPending] = useState<{ store: ProgressStore; summary: BackupSummary }>();
  const choose = async () => {
    setReport(undefined);
    const text = await openTextFile();
    if (text === undefined) return;
    const reading = readRestorable(text);
    if ('failure' in reading) {
      const part = reading.part && translate(`settings.restore.part.${reading.part}`);
      setReport({ text: translate(`settings.restore.${reading.failure}`, { part: part ?? '' }), warning: true });
      return;
    }
    setPending(reading);
  };
  const confirm = async () => {
    if (!pending) return;
    setPending(undefined);
    setReport(outcomeReport(await restoreProgress(progressStore, pending.store)));
  };
  return { pending, choose, confirm, cancel: () => setPending(undefined) };
}

export function DataCard() {
  const [confirmingReset, setConfirmingReset] = useState(false);
  const [report, setReport] = useState<Report>();
  const restore = useRestore(setReport);
  const exportData = useExport(setReport);
  const resetData = () => {
    progressStore.resetStore();
    setConfirmingReset(false);
  };
  return (
    <Card id="data" title={translate('settings.data')}>
      {/* Above the buttons: the card is the last of the settings, and a line under them fell
          below the window's edge, out of the student's sight. */}
      {report && <ReportLine report={report} />}
      <div className="row wrap">
        <button type="button" onClick={exportData}>{translate('settings.exportData')}</button>
        <button type="button" data-action="restore" onClick={() => void restore.choose()}>{translate('settings.restore.open')}</button>
        <button type="button" className="danger" onClick={() => setConfirmingReset(true)}>{translate('settings.resetData')}</button>
      </div>
      {restore.pending && (
        <ConfirmDialog message={translate('settings.restore.ask')} confirmLabel={translate('settings.restore.yes')}
          cancelLabel={translate('settings.resetNo')} onConfirm={() => void restore.confirm()} onCancel={restore.cancel}>
          <BackupSummaryList summary={restore.pending.summary} />
        </ConfirmDialog>
      )}
      {confirmingReset && (
        <ConfirmDialog message={translate('settings.resetConfirm')} confirmLabel={translate('settings.resetYes')}
          cancelLabel={translate('settings.resetNo')} onConfirm={resetData} onCancel={() => setConfirmingReset(false)} />
      )}
    </Card>
  );
}
