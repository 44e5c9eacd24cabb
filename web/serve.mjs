#!/usr/bin/env node
// Serves the built page on this computer only: node web/serve.mjs [--port N] [FOLDER]
// (the folder defaults to build-web/site). The end-to-end test starts the same server.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  // Browsers compile a module while it downloads only when it comes as this type.
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Resolves to the listening server; port 0 picks a free one (server.address().port).
export function serve(folder, port = 8080) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (file !== root && !file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('not found\n');
        return;
      }
      response.writeHead(200, {
        'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
        'Content-Length': data.length,
        'Cache-Control': 'no-cache',
      });
      response.end(request.method === 'HEAD' ? undefined : data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let port = 8080;
  let folder = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build-web', 'site');
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--port' && i + 1 < args.length) {
      port = Number(args[++i]);
    } else {
      folder = args[i];
    }
  }
  if (!fs.existsSync(path.join(folder, 'index.html'))) {
    console.error(`vingurkas: no page in ${folder}; build it first with make web`);
    process.exit(1);
  }
  const server = await serve(folder, port);
  console.log(`vingurkas: the page is at http://localhost:${server.address().port}/ (Ctrl+C stops)`);
}
