// supabase-js against the local backend: sign-up with the mailed code, upserts and reads under
// row-level security, and the RLS error for another user's row.
import { createClient } from '@supabase/supabase-js';
import { check, runCheck } from './local_backend.mjs';

// Node 20 has no WebSocket; realtime is not used here, so it gets a transport that refuses.
class NoWebSocket {
  constructor() {
    throw new Error('realtime is not used by these checks');
  }
}
const options = { auth: { persistSession: false, autoRefreshToken: false }, realtime: { transport: NoWebSocket } };

async function signedInClient(backend, email) {
  const client = createClient(backend.url, backend.key, options);
  const { data: signUp, error: signUpError } = await client.auth.signUp({
    email,
    password: 'correct horse 7',
    options: { data: { display_name: 'Ana' } },
  });
  check(!signUpError, `sign-up: ${signUpError?.message}`);
  check(signUp.session === null && signUp.user?.email === email, 'sign-up waits for the code');
  const { data: verified, error } = await client.auth.verifyOtp({ email, token: await backend.lastCode(email), type: 'email' });
  check(!error, `verify: ${error?.message}`);
  check(verified.session?.access_token, 'verify gives a session');
  check(verified.user.user_metadata.display_name === 'Ana', 'metadata kept');
  return { client, id: verified.user.id };
}

await runCheck('supabase-js', async (backend) => {
  const stamp = Date.now();
  const ana = await signedInClient(backend, `ana-${stamp}@example.org`);
  const bo = await signedInClient(backend, `bo-${stamp}@example.org`);

  const row = { id: `garden-${stamp}`, user_id: ana.id, name: 'Herbs', accent_color: 4294101324 };
  const inserted = await ana.client.from('gardens').upsert(row);
  check(!inserted.error && inserted.status === 201, `upsert: ${JSON.stringify(inserted.error)}`);
  const merged = await ana.client.from('gardens').upsert({ ...row, name: 'Roses' }).select();
  check(!merged.error && merged.data[0].name === 'Roses', `merge: ${JSON.stringify(merged.error)}`);
  const read = await ana.client.from('gardens').select('id,name,accent_color').eq('id', row.id).single();
  check(!read.error && read.data.accent_color === 4294101324, `read: ${JSON.stringify(read)}`);

  const hidden = await bo.client.from('gardens').select('*').eq('id', row.id);
  check(!hidden.error && hidden.data.length === 0, 'another user sees nothing');
  const refused = await bo.client.from('gardens').upsert({ ...row, user_id: ana.id, name: 'Stolen' });
  check(refused.error?.code === '42501' && refused.status === 403, `RLS refusal: ${JSON.stringify(refused)}`);
  const untouched = await bo.client.from('gardens').update({ name: 'Stolen' }).eq('id', row.id).select();
  check(!untouched.error && untouched.data.length === 0, 'update of a hidden row changes nothing');
  const still = await ana.client.from('gardens').select('name').eq('id', row.id).single();
  check(still.data.name === 'Roses', 'the row kept its value');

  const deleted = await ana.client.rpc('delete_account');
  check(!deleted.error && deleted.status === 204, `delete_account: ${JSON.stringify(deleted.error)}`);
});
