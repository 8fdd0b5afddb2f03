// The settings card that checks for a newer release on request, downloads its file through the
// Core (which verifies the published fingerprint) and shows the file.
import { useState } from 'react';
import { translate } from '../practice/strings';
import { callService } from './service';
import { compareVersions, currentVersion, osFamily, platformKey, readRelease, sizeLabel, type Release } from './update';

const t = (key: string, values?: Record<string, string>) => translate(`community.update.${key}`, values);
export const downloadPage = `${__LUDARA_SERVICE_URL__}/download`;

type Check = { state: 'idle' | 'checking' | 'failed' } | { state: 'current'; version: string } | { state: 'available'; release: Release };
type Download = { state: 'idle' | 'fetching' } | { state: 'verified'; path: string } | { state: 'failed'; message: string };

/** The graphics renderer's name, which tells Apple silicon from Intel on a Mac. */
function rendererName(): string | undefined {
  try {
    const gl = document.createElement('canvas').getContext('webgl');
    const info = gl?.getExtension('WEBGL_debug_renderer_info');
    const name: unknown = info ? gl?.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl?.getParameter(gl.RENDERER);
    return typeof name === 'string' ? name : undefined;
  } catch {
    return undefined;
  }
}

function thisPlatform(): string | undefined {
  const os = osFamily(navigator.userAgent);
  return platformKey(os, os === 'darwin' ? rendererName() : undefined);
}

async function check(): Promise<Check> {
  const result = await callService('version_check');
  const release = result.ok ? readRelease(result.value, thisPlatform()) : undefined;
  if (!release) return { state: 'failed' };
  return compareVersions(release.version, currentVersion) > 0 ? { state: 'available', release } : { state: 'current', version: release.version };
}

function DownloadPart({ release }: { release: Release }) {
  const [download, setDownload] = useState<Download>({ state: 'idle' });
  const file = release.file;
  if (!file) return <p data-update="no-file">{t('noFile')}</p>;
  if (download.state === 'verified') {
    return (
      <div data-update="verified">
        <p>{t('verified')}</p>
        <button type="button" onClick={() => void callService('reveal_file', { path: download.path })}>{t('reveal')}</button>
        <p className="muted small">{t('installHint')}</p>
      </div>
    );
  }
  const fetch = async () => {
    setDownload({ state: 'fetching' });
    const result = await callService('download_update', { ...file });
    const path = result.ok && typeof (result.value as { path?: unknown } | null)?.path === 'string' ? (result.value as { path: string }).path : undefined;
    if (path !== undefined) setDownload({ state: 'verified', path });
    else setDownload({ state: 'failed', message: result.ok ? '' : result.message });
  };
  const fetching = download.state === 'fetching';
  return (
    <div>
      <button type="button" className="primary" disabled={fetching} data-update="download" onClick={() => void fetch()}>
        {fetching ? t('downloading') : t('download') + (sizeLabel(file.bytes) ?? '')}
      </button>
      {download.state === 'failed' && <p className="small" role="alert" data-update="download-failed">{download.message}</p>}
    </div>
  );
}

function Available({ release }: { release: Release }) {
  return (
    <div data-update="available">
      <div className="notice warning">
        <strong>{t('available')}{release.version}</strong>
        {release.notes && <p>{release.notes}</p>}
      </div>
      <DownloadPart release={release} />
      <button type="button" onClick={() => void callService('open_download_page')}>{t('openPage')}</button>
      <p>{t('orOpen')}<code className="update-address">{downloadPage}</code></p>
      <p className="muted small">{t('unsigned')}</p>
    </div>
  );
}

export function UpdateCard() {
  const [status, setStatus] = useState<Check>({ state: 'idle' });
  const run = async () => {
    setStatus({ state: 'checking' });
    setStatus(await check());
  };
  return (
    <section className="card" data-card="update">
      <h2>{t('title')}</h2>
      <p className="muted">{t('current', { version: currentVersion })}</p>
      {status.state === 'available' ? <Available release={status.release} /> : (
        <>
          <button type="button" disabled={status.state === 'checking'} data-update="check" onClick={() => void run()}>
            {status.state === 'checking' ? '…' : t('check')}
          </button>
          {status.state === 'current' && <p data-update="current">{t('upToDate', { version: status.version })}</p>}
          {status.state === 'failed' && <p data-update="failed">{t('checkFailed')}</p>}
        </>
      )}
    </section>
  );
}
