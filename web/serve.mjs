#!/usr/bin/env node
// Serves the built page on this computer only: node web/serve.mjs [--port N] [FOLDER]
// (the folder defaults to build-web/site). The end-to-end test starts the same server.
//
// Whatever a client sends, the server stays up: a request it cannot make sense of gets
// 400, and only regular files inside the folder (after following links) are served,
// streamed so that many large downloads at once cost no more memory than one.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pipeline } from 'node:stream';
import { fileURLToPath } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  // Browsers compile a module while it downloads only when it comes as this type.
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

const kUsage = 'usage: node web/serve.mjs [--port N] [FOLDER]';

function refuse(response, status, text) {
  if (response.headersSent) {
    response.destroy();
    return;
  }
  const body = `${text}\n`;
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': Buffer.byteLength(body) })
    .end(body);
}

function plainAnswer(status, reason, text) {
  const body = `${text}\n`;
  return `HTTP/1.1 ${status} ${reason}\r\nContent-Type: text/plain; charset=utf-8\r\n` +
         `Content-Length: ${Buffer.byteLength(body)}\r\nConnection: close\r\n\r\n${body}`;
}

// The file inside the folder a request names, as names below it joined by '/', or null
// for a path that cannot be read. The relay's --site reads paths by the same rule.
function requestedName(url) {
  // A browser escapes every other byte; a web server refuses what it did not escape.
  if (typeof url !== 'string' || !/^\/[!-~]*$/.test(url)) return null;
  let name;
  try {
    name = decodeURIComponent(url.split(/[?#]/, 1)[0]);
  } catch {
    return null;
  }
  if (name.includes('\0')) return null;
  // As nginx reads an address: "//" is "/", "." stays where it is and ".." goes up a
  // folder, but never above the top; a name that ends at a folder names its index.html.
  const parts = [];
  const names = name.slice(1).split('/');
  for (const part of names) {
    if (part === '..') parts.pop();
    else if (part !== '' && part !== '.') parts.push(part);
  }
  if (['', '.', '..'].includes(names.at(-1))) parts.push('index.html');
  return parts.join('/');
}

const inside = (root, file) => file === root || file.startsWith(root + path.sep);

async function answer(root, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  const name = requestedName(request.url);
  if (name === null) {
    refuse(response, 400, 'bad request');
    return;
  }
  let real;
  try {
    real = await fs.promises.realpath(path.join(root, name));
  } catch {
    refuse(response, 404, 'not found');
    return;
  }
  // A link may lead anywhere; what it leads to is what counts.
  if (!inside(root, real)) {
    refuse(response, 403, 'forbidden');
    return;
  }
  let file;
  try {
    // Not blocking: a FIFO would otherwise hold a thread until someone writes to it.
    file = await fs.promises.open(real, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
  } catch {
    refuse(response, 404, 'not found');
    return;
  }
  let size;
  try {
    const stat = await file.stat();
    if (!stat.isFile()) throw new Error('not a regular file');
    size = stat.size;
  } catch {
    await file.close();
    refuse(response, 404, 'not found');
    return;
  }
  response.writeHead(200, {
    'Content-Type': kTypes[path.extname(real)] || 'application/octet-stream',
    'Content-Length': size,
    'Cache-Control': 'no-cache',
  });
  if (request.method === 'HEAD' || size === 0) {
    await file.close();
    response.end();
    return;
  }
  // A client that goes away mid-download only ends its own stream.
  pipeline(file.createReadStream({ end: Math.max(0, size - 1), autoClose: true }), response, () => {});
}

// Resolves to the listening server; port 0 picks a free one (server.address().port).
export async function serve(folder, port = 8080) {
  const root = await fs.promises.realpath(folder);
  const server = http.createServer((request, response) => {
    answer(root, request, response).catch(() => refuse(response, 500, 'internal error'));
  });
  // Requests the HTTP parser itself refuses (bad bytes in the request line or a header).
  // An address too long for a query is most likely a long key script: it has a place.
  server.on('clientError', (error, socket) => {
    const answer = error.code === 'HPE_HEADER_OVERFLOW'
      ? plainAnswer(431, 'Request Header Fields Too Large',
                    'vingurkas: the address is too long; give a long key script after #keys= instead of ?keys=')
      : plainAnswer(400, 'Bad Request', 'bad request');
    if (socket.writable && !socket.writableEnded) socket.end(answer);
    socket.destroy();
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      resolve(server);
    });
  });
}

// The command line's port and folder; throws a one-line reason for a bad one.
export function readArguments(args, defaultFolder) {
  let port = 8080;
  let folder = null;
  for (let i = 0; i < args.length; ++i) {
    const arg = args[i];
    if (arg === '--help' || arg === '-h') {
      return { help: true };
    } else if (arg === '--port') {
      if (i + 1 >= args.length) throw new Error('--port needs a number');
      const value = args[++i];
      if (!/^[0-9]{1,5}$/.test(value) || Number(value) > 65535) {
        throw new Error(`--port: '${value}' is not a port number (0 to 65535, 0 picks a free one)`);
      }
      port = Number(value);
    } else if (arg.startsWith('-') && arg !== '-') {
      throw new Error(`unknown option '${arg}'`);
    } else if (folder !== null) {
      throw new Error(`one folder only: '${folder}' and '${arg}'`);
    } else {
      folder = arg;
    }
  }
  return { port, folder: folder ?? defaultFolder };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const defaultFolder = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build-web', 'site');
  let options;
  try {
    options = readArguments(process.argv.slice(2), defaultFolder);
  } catch (error) {
    console.error(`vingurkas: ${error.message} (${kUsage})`);
    process.exit(2);
  }
  if (options.help) {
    console.log(kUsage);
    process.exit(0);
  }
  const { port, folder } = options;
  if (!fs.existsSync(path.join(folder, 'index.html'))) {
    console.error(`vingurkas: no page in ${folder}; build it first with make web`);
    process.exit(1);
  }
  try {
    const server = await serve(folder, port);
    console.log(`vingurkas: the page is at http://localhost:${server.address().port}/ (Ctrl+C stops)`);
  } catch (error) {
    const reasons = { EADDRINUSE: 'is in use', EACCES: 'needs rights this user does not have' };
    console.error(`vingurkas: port ${port} ${reasons[error.code] || `cannot be used (${error.code || error.message})`}`);
    process.exit(1);
  }
}
