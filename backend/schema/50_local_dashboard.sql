-- What the local feedback endpoint receives.
create schema dashboard;

create table dashboard.feedback (
  id uuid primary key default gen_random_uuid(),
  bundle_identifier text not null,
  description text not null,
  email text not null,
  platform text not null,
  received_at timestamptz not null default now()
);
