-- Row-level security: a signed-in user sees and writes only rows whose owner is their own id.
-- (select auth.uid()) is evaluated once per statement instead of once per row.

alter table public.gardens enable row level security;
alter table public.flowers enable row level security;
alter table public.focus_sessions enable row level security;
alter table public.analytics_events enable row level security;

do $$
declare
  t text;
begin
  foreach t in array array['gardens', 'flowers', 'focus_sessions'] loop
    execute format('create policy owner_select on public.%I for select to authenticated
                      using (user_id = (select auth.uid())::text)', t);
    execute format('create policy owner_insert on public.%I for insert to authenticated
                      with check (user_id = (select auth.uid())::text)', t);
    execute format('create policy owner_update on public.%I for update to authenticated
                      using (user_id = (select auth.uid())::text)
                      with check (user_id = (select auth.uid())::text)', t);
    execute format('create policy owner_delete on public.%I for delete to authenticated
                      using (user_id = (select auth.uid())::text)', t);
  end loop;
end
$$;

-- Anyone holding the project key may add usage events; nobody reads them through the API.
create policy add_events on public.analytics_events for insert to anon, authenticated
  with check (true);
