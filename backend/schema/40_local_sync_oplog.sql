-- The sync stream's op log on the local cluster (a hosted sync service replicates instead).
-- Every committed insert, update and delete of a synced table becomes an op in the owner's
-- bucket. Writers take one transaction lock before drawing op ids, so ids are handed out in
-- commit order: a reader that has seen op n has seen every op below n. The triggers are
-- deferred to commit, so the lock is held only while the transaction commits, never while its
-- client is still between statements: writers then queue for microseconds, not for a round trip.

create schema sync;

create sequence sync.op_ids;

create table sync.ops (
  op_id bigint primary key,
  bucket text not null,
  op text not null check (op in ('PUT', 'REMOVE')),
  object_type text not null,
  object_id text not null,
  data text,
  checksum bigint not null
);
create index ops_bucket on sync.ops (bucket, op_id);

-- Running totals per bucket: checksum is the wrapping 32-bit sum of every op's checksum.
create table sync.buckets (
  bucket text primary key,
  checksum bigint not null,
  op_count bigint not null,
  last_op_id bigint not null
);

create table sync.write_checkpoints (
  user_id text not null,
  client_id text not null,
  checkpoint bigint not null,
  primary key (user_id, client_id)
);

-- Stable like to_jsonb, so that it is inlined where it is called.
create function sync.bucket_of(owner text) returns text
language sql stable
as $$ select 'user_data[' || to_jsonb(owner)::text || ']' $$;

-- First four bytes of SHA-256 read as a little-endian unsigned 32-bit integer. In PL/pgSQL,
-- whose expression plans are kept per session: a SQL function with a FROM clause cannot be
-- inlined and would be planned again for every op.
create function sync.checksum_of(message text) returns bigint
language plpgsql immutable
as $$
declare
  h bytea := sha256(convert_to(message, 'UTF8'));
begin
  return get_byte(h, 0)::bigint + get_byte(h, 1)::bigint * 256 + get_byte(h, 2)::bigint * 65536
         + get_byte(h, 3)::bigint * 16777216;
end
$$;

create function sync.append_op(owner text, kind text, object_type text, object_id text, data text)
returns void
language plpgsql
security definer
set search_path = ''
as $$
declare
  target text := sync.bucket_of(owner);
  id bigint;
  sum bigint;
begin
  perform pg_advisory_xact_lock(7061746172);
  id := nextval('sync.op_ids');
  if kind = 'PUT' then
    sum := sync.checksum_of('put.' || object_type || '.' || object_id || '.' || data);
  else
    sum := sync.checksum_of('delete.' || target || '.' || object_type || '.' || object_id || '.' || id);
  end if;
  insert into sync.ops values (id, target, kind, object_type, object_id, data, sum);
  insert into sync.buckets values (target, sum, 1, id)
  on conflict (bucket) do update
    set checksum = (sync.buckets.checksum + excluded.checksum) % 4294967296,
        op_count = sync.buckets.op_count + 1,
        last_op_id = excluded.last_op_id;
  perform pg_notify('melliwax_sync', owner);
end
$$;

create function sync.record_change() returns trigger
language plpgsql
security definer
set search_path = ''
as $$
begin
  if tg_op = 'DELETE' or (tg_op = 'UPDATE' and old.user_id is distinct from new.user_id) then
    perform sync.append_op(old.user_id, 'REMOVE', tg_table_name, old.id, null);
  end if;
  if tg_op in ('INSERT', 'UPDATE') then
    perform sync.append_op(new.user_id, 'PUT', tg_table_name, new.id, to_jsonb(new)::text);
  end if;
  return null;
end
$$;

create constraint trigger sync_ops after insert or update or delete on public.gardens
  deferrable initially deferred for each row execute function sync.record_change();
create constraint trigger sync_ops after insert or update or delete on public.flowers
  deferrable initially deferred for each row execute function sync.record_change();
create constraint trigger sync_ops after insert or update or delete on public.focus_sessions
  deferrable initially deferred for each row execute function sync.record_change();
