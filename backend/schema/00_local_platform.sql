-- The platform a hosted project already provides: the API roles, the account tables and
-- auth.uid(). Applied only to the local cluster; a hosted project keeps its own.

create extension if not exists pgcrypto;

do $$
begin
  if not exists (select from pg_roles where rolname = 'anon') then
    create role anon nologin;
  end if;
  if not exists (select from pg_roles where rolname = 'authenticated') then
    create role authenticated nologin;
  end if;
  -- The REST side logs in as this role and can only become one of the two above.
  if not exists (select from pg_roles where rolname = 'authenticator') then
    create role authenticator login noinherit;
  end if;
end
$$;
grant anon, authenticated to authenticator;

create schema auth;
grant usage on schema auth to anon, authenticated;

create table auth.users (
  id uuid primary key default gen_random_uuid(),
  email text not null unique,
  encrypted_password text,
  email_confirmed_at timestamptz,
  confirmation_sent_at timestamptz,
  recovery_sent_at timestamptz,
  last_sign_in_at timestamptz,
  confirmation_code text,
  recovery_code text,
  raw_user_meta_data jsonb not null default '{}',
  raw_app_meta_data jsonb not null default '{"provider": "email", "providers": ["email"]}',
  created_at timestamptz not null,
  updated_at timestamptz not null
);

create table auth.sessions (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users on delete cascade,
  created_at timestamptz not null,
  refreshed_at timestamptz
);
create index sessions_user on auth.sessions (user_id);

-- Only hashes of refresh tokens are kept. A rotated token stays as revoked so that presenting
-- it again can be told apart from presenting a token that never existed.
create table auth.refresh_tokens (
  token_hash text primary key,
  session_id uuid not null references auth.sessions on delete cascade,
  parent_hash text,
  revoked boolean not null default false,
  created_at timestamptz not null
);
create index refresh_tokens_session on auth.refresh_tokens (session_id);

create function auth.uid() returns uuid
language sql stable
as $$ select nullif(current_setting('request.jwt.claims', true)::jsonb ->> 'sub', '')::uuid $$;
grant execute on function auth.uid() to anon, authenticated;

create function auth.iso(t timestamptz) returns text
language sql immutable
as $$ select to_char(t at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"') $$;

-- The user object of the account API; fields without a value are left out.
create function auth.user_json(u auth.users) returns jsonb
language sql stable
as $$
  select jsonb_object_agg(key, value) || jsonb_build_object('is_anonymous', false)
  from jsonb_each(jsonb_build_object(
    'id', u.id,
    'aud', 'authenticated',
    'role', 'authenticated',
    'email', u.email,
    'phone', '',
    'email_confirmed_at', auth.iso(u.email_confirmed_at),
    'confirmed_at', auth.iso(u.email_confirmed_at),
    'confirmation_sent_at', auth.iso(u.confirmation_sent_at),
    'recovery_sent_at', auth.iso(u.recovery_sent_at),
    'last_sign_in_at', auth.iso(u.last_sign_in_at),
    'app_metadata', u.raw_app_meta_data,
    'user_metadata', u.raw_user_meta_data,
    'identities', jsonb_build_array(jsonb_build_object(
      'identity_id', u.id,
      'id', u.id,
      'user_id', u.id,
      'identity_data', jsonb_build_object('email', u.email, 'sub', u.id,
                                          'email_verified', u.email_confirmed_at is not null,
                                          'phone_verified', false),
      'provider', 'email',
      'email', u.email,
      'created_at', auth.iso(u.created_at),
      'updated_at', auth.iso(u.updated_at))),
    'created_at', auth.iso(u.created_at),
    'updated_at', auth.iso(u.updated_at)))
  where value <> 'null'::jsonb
$$;
