// @powersync/node against the local backend: first sync of rows written through REST, then a
// local write uploaded through the connector that comes back through the stream.
import { PowerSyncDatabase, Schema, Table, column } from '@powersync/node';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { check, eventually, runCheck } from './local_backend.mjs';

const schema = new Schema({
  gardens: new Table({ user_id: column.text, name: column.text, sessions: column.integer }),
});

async function rest(backend, session, method, pathAndQuery, body, prefer) {
  const headers = { apikey: backend.key, Authorization: `Bearer ${session.access_token}`, 'Content-Type': 'application/json' };
  if (prefer) headers.Prefer = prefer;
  const reply = await fetch(`${backend.url}/rest/v1/${pathAndQuery}`, { method, headers, body: body && JSON.stringify(body) });
  if (!reply.ok) throw new Error(`${method} ${pathAndQuery}: ${reply.status} ${await reply.text()}`);
  return reply;
}

await runCheck('@powersync/node', async (backend) => {
  const email = `sync-${Date.now()}@example.org`;
  const auth = (route, body) =>
    fetch(`${backend.url}/auth/v1/${route}`, {
      method: 'POST',
      headers: { apikey: backend.key, 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    }).then((reply) => reply.json());
  await auth('signup', { email, password: 'correct horse 7' });
  const session = await auth('verify', { type: 'email', email, token: await backend.lastCode(email) });
  check(session.access_token, 'signed in');
  const userId = session.user.id;
  for (let i = 0; i < 3; i++) {
    await rest(backend, session, 'POST', 'gardens', { id: `server-${i}`, user_id: userId, name: `Server ${i}`, sessions: i });
  }

  const folder = mkdtempSync(path.join(tmpdir(), 'melliwax-powersync-'));
  const db = new PowerSyncDatabase({ schema, database: { dbFilename: 'check.db', dbLocation: folder } });
  try {
    await db.init();
    await db.connect({
      fetchCredentials: async () => ({ endpoint: backend.url, token: session.access_token }),
      uploadData: async (database) => {
        const transaction = await database.getNextCrudTransaction();
        if (!transaction) return;
        for (const entry of transaction.crud) {
          const row = { id: entry.id, ...entry.opData };
          if (entry.op === 'PUT') await rest(backend, session, 'POST', entry.table, row, 'resolution=merge-duplicates');
          if (entry.op === 'PATCH') await rest(backend, session, 'PATCH', `${entry.table}?id=eq.${entry.id}`, entry.opData);
          if (entry.op === 'DELETE') await rest(backend, session, 'DELETE', `${entry.table}?id=eq.${entry.id}`);
        }
        await transaction.complete();
      },
    });
    await db.waitForFirstSync();
    const first = await db.getAll('SELECT id, name, sessions FROM gardens ORDER BY id');
    check(first.length === 3 && first[2].name === 'Server 2' && first[2].sessions === 2, `first sync: ${JSON.stringify(first)}`);

    await db.execute('INSERT INTO gardens (id, user_id, name, sessions) VALUES (?, ?, ?, ?)', ['local-1', userId, 'Local', 7]);
    await eventually(async () => {
      const reply = await rest(backend, session, 'GET', 'gardens?id=eq.local-1');
      return (await reply.json()).length === 1;
    }, 'the local write reached the server');
    // A change made on the server after the upload shows that the row is followed through the stream.
    await rest(backend, session, 'PATCH', 'gardens?id=eq.local-1', { name: 'Changed on server' });
    await eventually(async () => {
      const rows = await db.getAll("SELECT name FROM gardens WHERE id = 'local-1'");
      return rows.length === 1 && rows[0].name === 'Changed on server';
    }, 'the uploaded row came back through the stream');
    check((await db.getNextCrudTransaction()) === null, 'the upload queue is empty');
  } finally {
    await db.disconnect();
    await db.close();
    rmSync(folder, { recursive: true, force: true });
  }
});
