#!/usr/bin/env python3
"""Packs the web assets into the executable: each file gzip-compressed, linked in with .incbin,
and listed in a generated C++ table (path, MIME type, compressed bytes)."""
import gzip
import mimetypes
import os
import sys

MIME = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
    '.json': 'application/json', '.svg': 'image/svg+xml', '.png': 'image/png',
    '.webp': 'image/webp', '.woff2': 'font/woff2', '.woff': 'font/woff', '.ttf': 'font/ttf',
    '.otf': 'font/otf', '.wasm': 'application/wasm', '.task': 'application/octet-stream',
    '.ico': 'image/x-icon', '.txt': 'text/plain; charset=utf-8', '.md': 'text/markdown; charset=utf-8',
}


def collect(roots):
    files = {}
    for root in roots:
        for folder, _, names in os.walk(root):
            for name in sorted(names):
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, root).replace(os.sep, '/')
                files[rel] = full
    return dict(sorted(files.items()))


def main():
    out_dir, roots = sys.argv[1], sys.argv[2:]
    os.makedirs(os.path.join(out_dir, 'gz'), exist_ok=True)
    files = collect(roots)
    asm = ['.section .rodata']
    table = ['#include "core/shell/embedded_assets.h"', '', 'namespace ludara::shell {', '']
    entries = []
    for i, (rel, full) in enumerate(files.items()):
        with open(full, 'rb') as f:
            data = gzip.compress(f.read(), compresslevel=9, mtime=0)
        gz = os.path.join(out_dir, 'gz', f'{i}.gz')
        if not os.path.exists(gz) or open(gz, 'rb').read() != data:
            with open(gz, 'wb') as f:
                f.write(data)
        ext = os.path.splitext(rel)[1].lower()
        mime = MIME.get(ext) or mimetypes.guess_type(rel)[0] or 'application/octet-stream'
        asm += [f'.global ludara_asset_{i}', '.balign 16', f'ludara_asset_{i}:',
                f'.incbin "{os.path.abspath(gz)}"']
        table.insert(3, f'extern "C" const unsigned char ludara_asset_{i}[];')
        entries.append(f'    {{"{rel}", "{mime}", ludara_asset_{i}, {len(data)}}},')
    asm.append('.section .note.GNU-stack,"",@progbits')
    table += ['', 'const EmbeddedAsset kEmbeddedAssets[] = {'] + entries + ['};',
              f'const std::size_t kEmbeddedAssetCount = {len(entries)};', '', '}  // namespace ludara::shell', '']
    write_if_changed(os.path.join(out_dir, 'assets.S'), '\n'.join(asm) + '\n')
    write_if_changed(os.path.join(out_dir, 'asset_table.cpp'), '\n'.join(table))


def write_if_changed(path, text):
    if os.path.exists(path) and open(path).read() == text:
        return
    with open(path, 'w') as f:
        f.write(text)


if __name__ == '__main__':
    main()
