// @powersync/node as a second device of a melliwax account, driven by a C++ test or benchmark:
// one JSON command per line on standard input, one reply per command on standard output as a
// line "@peer {...}" (other output, such as the client's own logging, never starts so).
//
// Commands: open {url, key, email, password, dir} signs in and opens the database; connect
// waits for the first sync and answers its duration; execute and query {sql, args}; state;
// cpu {seconds} answers the process CPU time spent over that idle span; close.
import { PowerSyncDatabase, Schema, Table, column } from '@powersync/node';
import readline from 'node:readline';

// The synced tables as melliwax declares them (app/services/powersync/schema.cc).
const schema = new Schema({
  gardens: new Table({
    user_id: column.text,
    name: column.text,
    accent_color: column.integer,
    icon_key: column.text,
    icon_color: column.integer,
    icon_background: column.integer,
    sessions: column.integer,
    nectar_minutes: column.integer,
    flowers: column.integer,
    created_at: column.integer,
    is_default: column.integer,
    sort_order: column.integer,
  }),
  flowers: new Table({
    user_id: column.text,
    garden_id: column.text,
    title: column.text,
    estimated_pomodoros: column.integer,
    completed_pomodoros: column.integer,
    is_completed: column.integer,
    scheduled_date: column.integer,
    sort_order: column.integer,
    created_at: column.integer,
  }),
  focus_sessions: new Table({
    user_id: column.text,
    garden_id: column.text,
    flower_id: column.text,
    started_at: column.integer,
    completed_at: column.integer,
    duration_minutes: column.integer,
    is_completed: column.integer,
  }),
});

let backend = null;
let session = null;
let db = null;

async function call(method, route, body, prefer) {
  const headers = { apikey: backend.key, 'Content-Type': 'application/json' };
  if (session) headers.Authorization = `Bearer ${session.access_token}`;
  if (prefer) headers.Prefer = prefer;
  const reply = await fetch(`${backend.url}${route}`, { method, headers, body: body && JSON.stringify(body) });
  if (!reply.ok) throw new Error(`${method} ${route}: ${reply.status} ${await reply.text()}`);
  return reply;
}

// Writes one queued transaction to the backend's tables, as the application's connector does.
async function uploadData(database) {
  const transaction = await database.getNextCrudTransaction();
  if (!transaction) return;
  for (const entry of transaction.crud) {
    const where = `/rest/v1/${entry.table}?id=eq.${encodeURIComponent(entry.id)}`;
    if (entry.op === 'PUT') {
      await call('POST', `/rest/v1/${entry.table}`, { id: entry.id, ...entry.opData }, 'resolution=merge-duplicates');
    } else if (entry.op === 'PATCH') {
      await call('PATCH', where, entry.opData ?? {});
    } else if (entry.op === 'DELETE') {
      await call('DELETE', where);
    }
  }
  await transaction.complete();
}

const commands = {
  async open({ url, key, email, password, dir }) {
    backend = { url, key };
    session = null;
    session = await (await call('POST', '/auth/v1/token?grant_type=password', { email, password })).json();
    db = new PowerSyncDatabase({ schema, database: { dbFilename: 'peer.db', dbLocation: dir } });
    await db.init();
    return { userId: session.user.id };
  },
  async connect() {
    const start = performance.now();
    await db.connect(
      { fetchCredentials: async () => ({ endpoint: backend.url, token: session.access_token }), uploadData },
      { retryDelayMs: 200, crudUploadThrottleMs: 20 },
    );
    await db.waitForFirstSync();
    return { milliseconds: performance.now() - start };
  },
  async execute({ sql, args }) {
    await db.execute(sql, args ?? []);
    return {};
  },
  async query({ sql, args }) {
    return { rows: await db.getAll(sql, args ?? []) };
  },
  async state() {
    const status = db.currentStatus;
    const queued = await db.get('SELECT COUNT(*) AS n FROM ps_crud');
    return {
      connected: status.connected,
      hasSynced: status.hasSynced ?? false,
      uploading: status.dataFlowStatus.uploading ?? false,
      downloading: status.dataFlowStatus.downloading ?? false,
      queued: queued.n,
      downloadError: status.dataFlowStatus.downloadError?.message ?? null,
      uploadError: status.dataFlowStatus.uploadError?.message ?? null,
    };
  },
  async cpu({ seconds }) {
    const before = process.cpuUsage();
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    const spent = process.cpuUsage(before);
    return { milliseconds: (spent.user + spent.system) / 1000 };
  },
  async close() {
    await db.disconnect();
    await db.close();
    return {};
  },
};

function reply(message) {
  process.stdout.write(`@peer ${JSON.stringify(message)}\n`);
}

// One command at a time, in the order they arrive.
let queue = Promise.resolve();
const input = readline.createInterface({ input: process.stdin });
input.on('line', (line) => {
  queue = queue.then(async () => {
    let command;
    try {
      command = JSON.parse(line);
      const handler = commands[command.op];
      if (!handler) throw new Error(`unknown command ${command.op}`);
      reply({ ok: true, ...(await handler(command)) });
    } catch (error) {
      reply({ ok: false, error: String(error?.stack ?? error) });
    }
    if (command?.op === 'close') process.exit(0);
  });
});
// The test went away: stop rather than sync on alone.
input.on('close', () => queue.then(() => process.exit(0)));
