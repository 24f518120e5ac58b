/*
 * Builds each batch of rows as SQL text and runs it through the shared local backend between begin
 * and commit, so a reader sees the whole batch or none of it. generate_series numbers the rows,
 * and ids, parents and times follow from that number. Seeding comes before the rounds of changes,
 * whose rows point at seeded gardens.
 */
#include "server_writes.h"

#include <sstream>

#include "local_backend.h"

namespace melliwax::testing {

using devbackend::testing::LocalBackend;

// Flower n goes to garden n % gardens + 1: with 20 gardens, flower 19 lands in g-20 and flower 20
// in g-1. Sessions pick their flower likewise, so both counts must be at least 1 once there are
// sessions.
void seedServer(const std::string& userId, int gardens, int flowers, int sessions) {
  std::ostringstream sql;
  sql << "begin;"
      << "insert into public.gardens (id, user_id, name, sessions, flowers, nectar_minutes, created_at, "
         "is_default, sort_order) select 'g-' || n, '"
      << userId << "', 'Garden ' || n, 0, 0, 0, 1700000000000 + n, 0, n from generate_series(1, " << gardens
      << ") n;"
      << "insert into public.flowers (id, user_id, garden_id, title, estimated_pomodoros, "
         "completed_pomodoros, "
         "is_completed, sort_order, created_at) select 'f-' || n, '"
      << userId << "', 'g-' || (n % " << gardens
      << " + 1), 'Flower ' || n, n % 7, 0, 0, n, 1700000000000 + n "
      << "from generate_series(1, " << flowers << ") n;"
      << "insert into public.focus_sessions (id, user_id, garden_id, flower_id, started_at, completed_at, "
         "duration_minutes, is_completed) select 's-' || n, '"
      << userId << "', 'g-' || (n % " << gardens << " + 1), 'f-' || (n % " << flowers
      << " + 1), 1700000000000 + n * 60000, 1700000000000 + n * 60000 + 1500000, 25, 1 "
      << "from generate_series(1, " << sessions << ") n;"
      << "commit;";
  LocalBackend::shared().sql(sql.str());
}

// Needs gardens g-1 to g-5 and a round new to the account, or ids such as f-r3-17 would repeat.
// Hashing id and salt renames about one flower in ten and deletes about one in thirty; the x and y
// prefixes give the deletions draws of their own.
void changeServer(const std::string& userId, const std::string& salt, int round) {
  const std::string owner = "user_id = '" + userId + "'";
  std::ostringstream sql;
  // The inserts run first, so the renames and deletions can strike this round's rows too.
  sql << "begin;"
      << "insert into public.flowers (id, user_id, garden_id, title, estimated_pomodoros, "
         "completed_pomodoros, "
         "is_completed, sort_order, created_at) select 'f-r"
      << round << "-' || n, '" << userId << "', 'g-' || (n % 5 + 1), 'Round " << round
      << " flower ' || n, 3, 0, 0, n, 1800000000000 + n from generate_series(1, 1000) n;"
      << "insert into public.focus_sessions (id, user_id, garden_id, flower_id, started_at, completed_at, "
         "duration_minutes, is_completed) select 's-r"
      << round << "-' || n, '" << userId << "', 'g-1', 'f-r" << round
      << "-' || n, 1800000000000 + n, 1800000000000 + n + 1500000, 25, 1 from generate_series(1, 500) n;"
      << "update public.flowers set title = title || ' (" << round << ")', sort_order = sort_order + 1 where "
      << owner << " and abs(hashtext(id || '" << salt << "')) % 10 = 0;"
      << "delete from public.flowers where " << owner << " and abs(hashtext(id || 'x" << salt
      << "')) % 30 = 0;"
      << "delete from public.focus_sessions where " << owner << " and abs(hashtext(id || 'y" << salt
      << "')) % 30 = 0;"
      << "commit;";
  LocalBackend::shared().sql(sql.str());
}

// Round 2 adds og-2 and of-2-1 to of-2-3: four rows, the number per kill that the upload test
// expects.
void otherDeviceWrites(const std::string& userId, int round) {
  const std::string garden = "og-" + std::to_string(round);
  std::ostringstream sql;
  sql << "begin;"
      << "insert into public.gardens (id, user_id, name, sessions, flowers, nectar_minutes, created_at, "
         "is_default, sort_order) values ('"
      << garden << "', '" << userId << "', 'Other garden', 0, 3, 0, 1900000000000, 0, 100);"
      << "insert into public.flowers (id, user_id, garden_id, title, estimated_pomodoros, "
         "completed_pomodoros, "
         "is_completed, sort_order, created_at) select 'of-"
      << round << "-' || n, '" << userId << "', '" << garden
      << "', 'Other flower', 2, 0, 0, n, 1900000000000 + n from generate_series(1, 3) n;"
      << "commit;";
  LocalBackend::shared().sql(sql.str());
}

}  // namespace melliwax::testing
