-- The cloud copies of the synced tables and the analytics table. Same columns as the app's
-- local tables; `user_id` is the owner, the account's id as text. Integers are bigint because
-- colours are 32-bit ARGB values above the int range.

create table public.gardens (
  id text primary key,
  user_id text not null,
  name text,
  accent_color bigint,
  icon_key text,
  icon_color bigint,
  icon_background bigint,
  sessions bigint,
  nectar_minutes bigint,
  flowers bigint,
  created_at bigint,
  is_default bigint,
  sort_order bigint
);
create index gardens_user on public.gardens (user_id);

create table public.flowers (
  id text primary key,
  user_id text not null,
  garden_id text,
  title text,
  estimated_pomodoros bigint,
  completed_pomodoros bigint,
  is_completed bigint,
  scheduled_date bigint,
  sort_order bigint,
  created_at bigint
);
create index flowers_user on public.flowers (user_id);
create index flowers_garden on public.flowers (garden_id);

create table public.focus_sessions (
  id text primary key,
  user_id text not null,
  garden_id text,
  flower_id text,
  started_at bigint,
  completed_at bigint,
  duration_minutes bigint,
  is_completed bigint
);
create index focus_sessions_user on public.focus_sessions (user_id);
create index focus_sessions_completed_at on public.focus_sessions (completed_at);

-- Usage events, tied to the installation's device id and never to an account.
create table public.analytics_events (
  id uuid primary key default gen_random_uuid(),
  device_id text not null,
  name text not null,
  params jsonb not null default '{}',
  platform text,
  app_version text,
  client_ts timestamptz,
  received_at timestamptz not null default now()
);

grant usage on schema public to anon, authenticated;
grant select, insert, update, delete on public.gardens, public.flowers, public.focus_sessions
  to authenticated;
grant insert on public.analytics_events to anon, authenticated;
