// Development server side of the usage log: accepts the page's posts on /__usage and keeps them
// under usagedata/<log id>/. Everything in a post is untrusted: the only part of a file path that
// comes from the request is the log identifier, and only after it matched its fixed shape.
import { appendFile, mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { IncomingMessage, ServerResponse } from 'node:http';
import type { Plugin } from 'vite';

export const MAX_POST_BYTES = 2 * 1024 * 1024;
const MAX_LOG_BYTES = 200 * 1024 * 1024;
// Across all logs of one server run, so a flood of fresh identifiers cannot fill the disk either.
const MAX_RUN_BYTES = 2 * 1024 * 1024 * 1024;
const LOG_ID = /^[0-9a-z]{24}$/;
const BASE64 = /^[A-Za-z0-9+/]+={0,2}$/;

export interface UsageWrite {
  file: string; // relative to the log's folder
  data: string | Buffer;
  append: boolean;
}

export type UsageVerdict = { ok: true; id: string; writes: UsageWrite[] } | { ok: false; status: number; reason: string };

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** What one post turns into on disk; `sequence` numbers takes and frames within the log. */
export function usageWrites(text: string, sequence: number): UsageVerdict {
  let body: unknown;
  try {
    body = JSON.parse(text);
  } catch {
    return { ok: false, status: 400, reason: 'not JSON' };
  }
  if (!isRecord(body) || typeof body.id !== 'string' || !LOG_ID.test(body.id)) {
    return { ok: false, status: 400, reason: 'bad log id' };
  }
  const { id, kind, payload } = body;
  switch (kind) {
    case 'session':
      if (!isRecord(payload)) return { ok: false, status: 400, reason: 'bad session' };
      return { ok: true, id, writes: [{ file: 'session.json', data: JSON.stringify(payload, null, 2), append: false }] };
    case 'events':
      if (!Array.isArray(payload) || !payload.every(isRecord)) return { ok: false, status: 400, reason: 'bad events' };
      return { ok: true, id, writes: [{ file: 'events.jsonl', data: payload.map((e) => JSON.stringify(e) + '\n').join(''), append: true }] };
    case 'take':
      return { ok: true, id, writes: [{ file: `take-${sequence}.json`, data: JSON.stringify(payload, null, 2), append: false }] };
    case 'frame': {
      if (!isRecord(payload) || typeof payload.jpeg !== 'string' || !BASE64.test(payload.jpeg)) {
        return { ok: false, status: 400, reason: 'bad frame' };
      }
      const jpeg = Buffer.from(payload.jpeg, 'base64');
      if (jpeg.length < 3 || jpeg[0] !== 0xff || jpeg[1] !== 0xd8 || jpeg[2] !== 0xff) {
        return { ok: false, status: 400, reason: 'not a JPEG' };
      }
      const fields = { ...payload };
      delete fields.jpeg;
      const name = `frames/${String(sequence).padStart(6, '0')}.jpg`;
      return {
        ok: true, id, writes: [
          { file: name, data: jpeg, append: false },
          { file: 'frames.jsonl', data: JSON.stringify({ ...fields, file: name }) + '\n', append: true },
        ],
      };
    }
    default:
      return { ok: false, status: 400, reason: 'unknown kind' };
  }
}

function readBody(req: IncomingMessage, limit: number): Promise<string | undefined> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    req.on('data', (chunk: Buffer) => {
      size += chunk.length;
      if (size > limit) {
        resolve(undefined);
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

export function isLoopback(address: string | undefined): boolean {
  return address === '::1' || /^(::ffff:)?127\./.test(address ?? '');
}

function answer(res: ServerResponse, status: number, text = ''): void {
  res.statusCode = status;
  res.setHeader('content-type', 'text/plain; charset=utf-8');
  res.end(text);
}

export function usagePlugin(folder: string): Plugin {
  const sequences = new Map<string, number>();
  const written = new Map<string, number>();

  let runBytes = 0;

  async function handle(req: IncomingMessage, res: ServerResponse): Promise<void> {
    // The log is this machine's diary; a dev server opened to the network still writes only for it.
    if (!isLoopback(req.socket.remoteAddress)) return answer(res, 403);
    if (req.method !== 'POST') return answer(res, 405);
    if (!(req.headers['content-type'] ?? '').startsWith('application/json')) return answer(res, 415);
    const text = await readBody(req, MAX_POST_BYTES);
    if (text === undefined) return answer(res, 413);
    const peekId = /"id"\s*:\s*"([0-9a-z]{24})"/.exec(text)?.[1] ?? '';
    const sequence = (sequences.get(peekId) ?? 0) + 1;
    const verdict = usageWrites(text, sequence);
    if (!verdict.ok) return answer(res, verdict.status, verdict.reason);
    sequences.set(verdict.id, sequence);
    const bytes = verdict.writes.reduce((sum, w) => sum + w.data.length, 0);
    const total = (written.get(verdict.id) ?? 0) + bytes;
    if (total > MAX_LOG_BYTES || runBytes + bytes > MAX_RUN_BYTES) return answer(res, 507, 'log is full');
    written.set(verdict.id, total);
    runBytes += bytes;
    const logFolder = join(folder, verdict.id);
    await mkdir(join(logFolder, 'frames'), { recursive: true });
    for (const write of verdict.writes) {
      const path = join(logFolder, write.file);
      await (write.append ? appendFile(path, write.data) : writeFile(path, write.data));
    }
    answer(res, 204);
  }

  return {
    name: 'ludara-usage-log',
    apply: 'serve',
    configureServer(server) {
      server.middlewares.use('/__usage', (req, res) => {
        handle(req, res).catch((err: unknown) => {
          server.config.logger.error(`usage log: ${String(err)}`);
          if (!res.headersSent) answer(res, 500);
        });
      });
    },
  };
}
