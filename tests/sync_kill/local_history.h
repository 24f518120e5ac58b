// Local writes as the program's pages make them, each step in one transaction that keeps the
// counters in step with the rows: planting a flower (sometimes renamed in the same
// transaction), finishing a session on it, renaming, deleting a flower or a session.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sync/sync_database.h"

namespace melliwax::testing {

class LocalHistory {
 public:
  LocalHistory(sync::SyncDatabase& database, std::string userId, std::mt19937& random)
      : database_(database), userId_(std::move(userId)), random_(random) {}

  // `gardens` gardens, then `steps` steps drawn from the generator.
  void write(int gardens, int steps);

 private:
  struct Flower {
    std::string id;
    std::string garden;
  };
  struct Session {
    std::string id;
    std::string flower;
    std::string garden;
    std::int64_t minutes;
  };

  static std::string gardenId(int number) { return "lg-" + std::to_string(number); }
  int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

  void plant();
  void finishSession();
  void rename();
  void deleteFlower();
  void deleteSession();

  sync::SyncDatabase& database_;
  std::string userId_;
  std::mt19937& random_;
  int gardens_ = 0;
  std::int64_t made_ = 0;
  std::vector<Flower> flowers_;
  std::vector<Session> sessions_;
};

}  // namespace melliwax::testing
