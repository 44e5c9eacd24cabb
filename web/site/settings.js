// The address's settings: after ? for short ones, after # for a long key script, which
// no server sees or limits. The fragment keeps + as it is (Ctrl+A, not Ctrl A).
// Gives { settings, link } (link: the one for the other players, when online), or
// { problem } when the address cannot be read.
export function readAddress(where = location) {
  const settings = new Map();
  for (const [name, value] of new URLSearchParams(where.search)) settings.set(name, value);
  for (const part of where.hash.slice(1).split('&')) {
    if (part === '') continue;
    const equals = part.indexOf('=');
    const rawName = equals < 0 ? part : part.slice(0, equals);
    let name;
    let value;
    try {
      name = decodeURIComponent(rawName);
      value = decodeURIComponent(equals < 0 ? '' : part.slice(equals + 1));
    } catch {
      return { problem: `#${rawName}: not URL-encoded (encodeURIComponent makes it so)` };
    }
    if (settings.has(name)) return { problem: `${name}: given both after ? and after #; give it once` };
    settings.set(name, value);
  }
  // Served by a relay or a game server (--site), the page's own address names the
  // session, /KEY/ (/NAME/KEY/ on one of several servers), and the page joins it by
  // itself; with a key script of its own (a shared match) it replays that instead.
  const served = /^(\/(?:[a-z0-9-]{1,32}\/)?)([A-Za-z0-9_-]{22})\/(index\.html)?$/.exec(where.pathname);
  const ownRole = ['join', 'watch', 'keys', 'start'].some((name) => settings.has(name));
  if (served && !ownRole && where.protocol.startsWith('http')) {
    const scheme = where.protocol === 'https:' ? 'wss:' : 'ws:';
    settings.set('join', `${scheme}//${where.host}${served[1]}${served[2]}`);
    return { settings, link: `${where.origin}${served[1]}${served[2]}/` };
  }
  // The link for the others: this page, in the same role, without anything else.
  for (const role of ['join', 'watch']) {
    if (settings.has(role) && !(role === 'join' && settings.has('watch'))) {
      return { settings, link: `${where.origin}${where.pathname}#${role}=${encodeURIComponent(settings.get(role))}` };
    }
  }
  return { settings };
}
