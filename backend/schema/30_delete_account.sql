-- Deletes the calling account and everything it owns in the cloud. It runs as its owner
-- because a user may not delete from auth.users; it acts only on the caller's own id.

create function public.delete_account() returns void
language plpgsql
security definer
set search_path = ''
as $$
declare
  me uuid := auth.uid();
begin
  if me is null then
    raise exception 'permission denied: not signed in' using errcode = '42501';
  end if;
  delete from public.focus_sessions where user_id = me::text;
  delete from public.flowers where user_id = me::text;
  delete from public.gardens where user_id = me::text;
  delete from auth.users where id = me;
end
$$;

revoke all on function public.delete_account() from public;
revoke all on function public.delete_account() from anon;
grant execute on function public.delete_account() to authenticated;
