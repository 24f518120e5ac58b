/*
 * Produces a random but repeatable run of local changes, driven by the caller's generator. The
 * flowers_ and sessions_ vectors mirror the rows that can still be chosen, and each step changes
 * them only after its transaction, so a throwing write leaves them as they were. made_ is shared
 * by flowers, sessions and renames, which keeps generated ids and titles distinct.
 */
#include "local_history.h"

namespace melliwax::testing {

void LocalHistory::write(int gardens, int steps) {
  for (int garden = 1; garden <= gardens; ++garden) {
    database_.writeTransaction([&](sync::SqlExecutor& db) {
      db.execute(
          "INSERT INTO gardens (id, user_id, name, sessions, flowers, nectar_minutes, created_at, "
          "is_default, sort_order) VALUES (?, ?, ?, 0, 0, 0, ?, 0, ?)",
          {gardenId(garden), userId_, "Garden " + std::to_string(garden),
           std::int64_t{1700000000000} + garden, std::int64_t{garden}});
    });
  }
  // Set before the steps, since plant draws a garden from it. Any steps need at least one garden,
  // because pick needs a positive bound.
  gardens_ = gardens;
  for (int step = 0; step < steps; ++step) {
    const int choice = pick(100);
    // Of 100 draws, 35 plant, 30 finish a session, 10 rename, 12 delete a flower and 13 delete a
    // session. Without flowers every draw plants, so the next three branches can index flowers_.
    // With no session left, a draw of 87 or more does nothing.
    if (choice < 35 || flowers_.empty()) {
      plant();
    } else if (choice < 65) {
      finishSession();
    } else if (choice < 75) {
      rename();
    } else if (choice < 87) {
      deleteFlower();
    } else if (!sessions_.empty()) {
      deleteSession();
    }
  }
}

void LocalHistory::plant() {
  // pick starts at 0 and garden numbers at 1, so 3 gardens give 1 to 3.
  const Flower flower{"lf-" + std::to_string(++made_), gardenId(1 + pick(gardens_))};
  const bool renamed = pick(5) == 0;
  database_.writeTransaction([&](sync::SqlExecutor& db) {
    db.execute(
        "INSERT INTO flowers (id, user_id, garden_id, title, estimated_pomodoros, completed_pomodoros, "
        "is_completed, sort_order, created_at) VALUES (?, ?, ?, ?, 4, 0, 0, ?, ?)",
        {flower.id, userId_, flower.garden, "Flower " + flower.id, std::int64_t{made_},
         std::int64_t{1700000000000} + made_});
    db.execute("UPDATE gardens SET flowers = flowers + 1 WHERE id = ?", {flower.garden});
    if (renamed) db.execute("UPDATE flowers SET title = title || ' (renamed)' WHERE id = ?", {flower.id});
  });
  flowers_.push_back(flower);
}

void LocalHistory::finishSession() {
  const Flower& flower = flowers_[pick(static_cast<int>(flowers_.size()))];
  // Lasts 15 to 50 minutes. The garden is copied so that the session can be undone after its
  // flower is gone.
  const Session session{"ls-" + std::to_string(++made_), flower.id, flower.garden, 15 + pick(36)};
  database_.writeTransaction([&](sync::SqlExecutor& db) {
    db.execute(
        "INSERT INTO focus_sessions (id, user_id, garden_id, flower_id, started_at, completed_at, "
        "duration_minutes, is_completed) VALUES (?, ?, ?, ?, ?, ?, ?, 1)",
        {session.id, userId_, session.garden, session.flower, std::int64_t{1700000000000} + made_ * 60000,
         std::int64_t{1700000000000} + made_ * 60000 + session.minutes * 60000, session.minutes});
    db.execute("UPDATE flowers SET completed_pomodoros = completed_pomodoros + 1 WHERE id = ?", {flower.id});
    db.execute("UPDATE gardens SET sessions = sessions + 1, nectar_minutes = nectar_minutes + ? WHERE id = ?",
               {session.minutes, session.garden});
  });
  sessions_.push_back(session);
}

void LocalHistory::rename() {
  const Flower& flower = flowers_[pick(static_cast<int>(flowers_.size()))];
  database_.writeTransaction([&](sync::SqlExecutor& db) {
    // Changes only the title, so no counter needs an update.
    db.execute("UPDATE flowers SET title = ? WHERE id = ?",
               {"Renamed " + std::to_string(++made_), flower.id});
  });
}

void LocalHistory::deleteFlower() {
  const auto chosen = flowers_.begin() + pick(static_cast<int>(flowers_.size()));
  database_.writeTransaction([&](sync::SqlExecutor& db) {
    db.execute("DELETE FROM flowers WHERE id = ?", {chosen->id});
    // The flower's sessions stay, and so do the garden's session and minute totals that count
    // them.
    db.execute("UPDATE gardens SET flowers = flowers - 1 WHERE id = ?", {chosen->garden});
  });
  flowers_.erase(chosen);
}

void LocalHistory::deleteSession() {
  const auto chosen = sessions_.begin() + pick(static_cast<int>(sessions_.size()));
  database_.writeTransaction([&](sync::SqlExecutor& db) {
    db.execute("DELETE FROM focus_sessions WHERE id = ?", {chosen->id});
    // Matches no row when the flower was deleted earlier; the garden is still corrected below.
    db.execute("UPDATE flowers SET completed_pomodoros = completed_pomodoros - 1 WHERE id = ?",
               {chosen->flower});
    // Subtracts the minutes remembered from finishSession, so the total returns to what it was.
    db.execute("UPDATE gardens SET sessions = sessions - 1, nectar_minutes = nectar_minutes - ? WHERE id = ?",
               {chosen->minutes, chosen->garden});
  });
  sessions_.erase(chosen);
}

}  // namespace melliwax::testing
