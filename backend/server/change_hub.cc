/*
 * Keeps a generation number per user and one shared poke count, and wakes waiters when either
 * moves. A listener thread feeds it from PostgreSQL notifications whose payload is the user. A
 * caller reads both numbers before looking at its data and passes them to waitFor, so a change in
 * between ends the wait at once.
 */
#include "change_hub.h"

#include <libpq-fe.h>
#include <sys/select.h>

#include <iostream>

namespace devbackend {

void ChangeHub::notify(const std::string& user) {
  std::lock_guard lock(mutex_);
  // The counter is shared by all users and starts above 0, so 0 can stand for a user not yet
  // notified.
  generations_[user] = ++counter_;
  changed_.notify_all();
}

void ChangeHub::pokeAll() {
  std::lock_guard lock(mutex_);
  ++pokes_;
  changed_.notify_all();
}

unsigned long long ChangeHub::generation(const std::string& user) {
  std::lock_guard lock(mutex_);
  auto found = generations_.find(user);
  return found == generations_.end() ? 0 : found->second;
}

unsigned long long ChangeHub::pokes() {
  std::lock_guard lock(mutex_);
  return pokes_;
}

void ChangeHub::waitFor(const std::string& user, unsigned long long seen, unsigned long long seenPokes,
                        std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, deadline, [&] {
    auto found = generations_.find(user);
    unsigned long long current = found == generations_.end() ? 0 : found->second;
    return current != seen || pokes_ != seenPokes || stopping_;
  });
}

void ChangeHub::start(const std::string& conninfo) {
  listener_ = std::thread([this, conninfo] { listenLoop(conninfo); });
}

void ChangeHub::stop() {
  if (stopping_.exchange(true)) return;
  // The flag is set before this poke, so a woken waiter finds it true; the join then waits for the
  // listener loop to end.
  pokeAll();
  if (listener_.joinable()) listener_.join();
}

void ChangeHub::listenLoop(std::string conninfo) {
  while (!stopping_) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    PGresult* listen = PQstatus(conn) == CONNECTION_OK ? PQexec(conn, "listen melliwax_sync") : nullptr;
    bool ok = listen != nullptr && PQresultStatus(listen) == PGRES_COMMAND_OK;
    PQclear(listen);
    if (!ok) {
      std::cerr << "change listener: " << PQerrorMessage(conn) << std::endl;
      PQfinish(conn);
      std::this_thread::sleep_for(std::chrono::seconds(1));
      continue;
    }
    // Whatever changed while no one listened: wake every stream to look again.
    pokeAll();
    while (!stopping_ && PQstatus(conn) == CONNECTION_OK) {
      int socket = PQsocket(conn);
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(socket, &readable);
      // Wakes at least every 200 ms, so stopping_ is noticed even when no notification arrives.
      timeval timeout{0, 200000};
      if (select(socket + 1, &readable, nullptr, nullptr, &timeout) < 0) break;
      if (PQconsumeInput(conn) == 0) break;
      // One read can bring several notifications, so the queue is drained before the next select.
      while (PGnotify* note = PQnotifies(conn)) {
        notify(note->extra);
        PQfreemem(note);
      }
    }
    PQfinish(conn);
  }
}

}  // namespace devbackend
