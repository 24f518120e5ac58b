// The garden detail page's loads and the actions of its controls.
#include <algorithm>
#include <chrono>

#include "pages/delete_confirmation.h"
#include "pages/garden_detail_page.h"
#include "pages/plant_garden_page.h"
#include "utils/unawaited.h"
#include "widgets/navigator.h"

namespace melliwax {

// Refreshes the whole page from the database. The new generation number marks any "load more"
// fetch still waiting as outdated. Results go into locals first, so a query that throws leaves the
// lists on screen as they were. The title and garden maps are rebuilt before the show calls
// because the session rows look names up in them.
void GardenDetailPage::load() {
  ++loadGeneration_;
  const std::string id = garden_.id.value_or("");
  auto flowers = services_.gardens.getFlowers(id);
  auto harvests = services_.gardens.getSessions(id, true, kPageSize + 1);
  auto spilled = services_.gardens.getSessions(id, false, kPageSize + 1);
  auto fresh = services_.gardens.getGarden(id);
  auto gardens = services_.gardens.getAllGardens();
  auto allFlowers = services_.gardens.getAllFlowers();

  flowers_ = std::move(flowers);
  setPage(harvests_, std::move(harvests), false);
  setPage(spilled_, std::move(spilled), false);
  // A garden deleted on another device keeps its last record here; its lists follow the database.
  if (fresh) garden_ = std::move(*fresh);
  allGardens_ = std::move(gardens);
  allFlowers_ = std::move(allFlowers);
  flowerTitles_.clear();
  for (const Flower& flower : allFlowers_) {
    if (flower.id) flowerTitles_[*flower.id] = flower.title;
  }
  gardensById_.clear();
  for (const Garden& garden : allGardens_) {
    if (garden.id) gardensById_[*garden.id] = garden;
  }
  // Must come before showGarden(), which picks the spinner or the content from this flag.
  loading_ = false;
  showGarden();
  showFlowers();
  showSessions(true);
  showSessions(false);
}

// Turns a fetch of up to kPageSize + 1 rows into a page. The extra row only proves that more exist
// and is dropped: 21 rows give 20 shown and hasMore true, while exactly 20 give hasMore false.
// With append false, the earlier rows are replaced.
void GardenDetailPage::setPage(SessionList& list, std::vector<FocusSession> rows, bool append) {
  list.hasMore = rows.size() > kPageSize;
  if (list.hasMore) rows.resize(kPageSize);
  if (!append) list.sessions.clear();
  list.sessions.insert(list.sessions.end(), rows.begin(), rows.end());
  list.loadingMore = false;
}

void GardenDetailPage::loadMoreSessions(bool harvests) {
  SessionList& list = harvests ? harvests_ : spilled_;
  // A second click while a fetch is pending ends here, so one page can't be queued twice.
  if (!list.hasMore || list.loadingMore) return;
  list.loadingMore = true;
  showSessions(harvests);
  // The query runs once the button has had a chance to show that it is loading.
  const int generation = loadGeneration_;
  list.fetch = services_.timers.oneShot(std::chrono::milliseconds(0), [this, harvests, generation] {
    fetchMoreSessions(harvests, generation);
  });
}

// Fetches the page after the rows already held, using their count as the offset. With 45 stored
// sessions the first load keeps 20, offset 20 brings the list to 40, and offset 40 returns 5 rows
// and clears hasMore.
void GardenDetailPage::fetchMoreSessions(bool harvests, int generation) {
  SessionList& list = harvests ? harvests_ : spilled_;
  std::vector<FocusSession> rows;
  try {
    rows = services_.gardens.getSessions(garden_.id.value_or(""), harvests, kPageSize + 1,
                                         static_cast<std::int64_t>(list.sessions.size()));
  } catch (...) {
    // On failure the rows and hasMore stay untouched, so the button becomes clickable again and
    // the same page can be retried. An outdated fetch must not clear the loading state of a newer
    // one.
    if (generation == loadGeneration_) {
      list.loadingMore = false;
      showSessions(harvests);
    }
    reportUncaughtError(std::current_exception());
    return;
  }
  // A full load since the click has reset both lists already.
  if (generation != loadGeneration_) return;
  setPage(list, std::move(rows), true);
  showSessions(harvests);
}

// Both positions count from the top of the display, the reverse of flowers_, and `to` applies
// after the row has been taken out. Stored A, B, C shows as C, B, A; moving 0 to 2 shows B, A, C
// and stores C, A, B.
void GardenDetailPage::onReorderFlowers(int from, int to) {
  std::vector<Flower> shown(flowers_.rbegin(), flowers_.rend());
  const Flower moved = shown[from];
  shown.erase(shown.begin() + from);
  shown.insert(shown.begin() + to, moved);
  flowers_.assign(shown.rbegin(), shown.rend());
  // flowerRows_ is in display order, so it takes the same move directly; otherwise
  // flowerCard(index) would return the wrong card.
  const FlowerRow row = flowerRows_[from];
  flowerRows_.erase(flowerRows_.begin() + from);
  flowerRows_.insert(flowerRows_.begin() + to, row);
  unawaited([this] { services_.gardens.reorderFlowers(flowers_); });
}

void GardenDetailPage::addFlower() {
  std::weak_ptr<bool> alive = alive_;
  services_.editFlower(*this, {garden_}, std::nullopt, [this, alive](std::optional<Flower> flower) {
    // An empty result means nothing was entered. The expiry test must precede any use of `this`,
    // since the page may have been closed meanwhile.
    if (!flower || alive.expired()) return;
    unawaited([&] {
      // The database write comes first: if it throws, the lists and counter below keep their old
      // values. The returned flower is the one kept, and appending it puts it at the top of the
      // reversed display.
      const Flower stored = services_.gardens.insertFlower(*flower);
      services_.analytics.logFlowerCreated(stored.estimatedPomodoros > 1, "garden_detail");
      flowers_.push_back(stored);
      rememberFlower(stored);
      garden_ = garden_.copyWith(garden_.flowers + 1);
      showGarden();
      showFlowers();
    });
  });
}

// The callback captures the id and not the pointer from findFlower(), because flowers_ may change
// while the editor is open.
void GardenDetailPage::editFlower(const std::string& flowerId) {
  const Flower* flower = findFlower(flowerId);
  if (flower == nullptr) return;
  std::weak_ptr<bool> alive = alive_;
  services_.editFlower(*this, {garden_}, *flower, [this, alive, flowerId](std::optional<Flower> edited) {
    if (!edited || alive.expired()) return;
    // Restores the id so that the update reaches the flower that was opened, whatever id the
    // editor returned.
    edited->id = flowerId;
    unawaited([&] {
      services_.gardens.updateFlower(*edited);
      std::replace_if(
          flowers_.begin(), flowers_.end(), [&](const Flower& f) { return f.id == flowerId; }, *edited);
      rememberFlower(*edited);
      showFlowers();
    });
  });
}

// Updates the stored flower and its card in place. Calling showFlowers() here would discard the
// very card whose toggle is being handled.
void GardenDetailPage::toggleFlower(const Flower& flower, bool completed) {
  if (!flower.id) return;
  const std::string id = *flower.id;
  unawaited([&] {
    services_.gardens.setFlowerCompleted(id, completed);
    for (Flower& f : flowers_) {
      if (f.id == id) f.isCompleted = completed;
    }
    for (const FlowerRow& row : flowerRows_) {
      if (row.card->flower().id != id) continue;
      Flower shown = row.card->flower();
      shown.isCompleted = completed;
      row.card->setFlower(shown, services_.clock.now());
    }
  });
}

void GardenDetailPage::deleteFlower(const std::string& flowerId) {
  const Flower* flower = findFlower(flowerId);
  if (flower == nullptr) return;
  std::weak_ptr<bool> alive = alive_;
  confirmDeleteFlower(*this, flower->title, [this, alive, flowerId](bool confirmed) {
    if (!confirmed || alive.expired()) return;
    unawaited([&] {
      services_.gardens.deleteFlower(flowerId);
      std::erase_if(flowers_, [&](const Flower& f) { return f.id == flowerId; });
      forgetFlower(flowerId);
      // The local count stops at 0, even if it was already out of step with the list.
      garden_ = garden_.copyWith(std::max<std::int64_t>(0, garden_.flowers - 1));
      showGarden();
      showFlowers();
    });
  });
}

// Does nothing for an unknown flower or when no opener was supplied. Once the focus page has
// closed, a full load picks up changes to the counters and session lists.
void GardenDetailPage::startFocus(const std::string& flowerId) {
  const Flower* flower = findFlower(flowerId);
  if (flower == nullptr || !services_.startFocus) return;
  std::weak_ptr<bool> alive = alive_;
  services_.startFocus(*this, *flower, [this, alive] {
    if (alive.expired()) return;
    unawaited([this] { load(); });
  });
}

void GardenDetailPage::editSession(const FocusSession& session) {
  if (!session.id) return;
  // Copied because the sheet answers later, when the row's session may no longer exist.
  const std::string sessionId = *session.id;
  std::weak_ptr<bool> alive = alive_;
  showHarvestAssignmentSheet(
      *this, allFlowers_, allGardens_, session.flowerId, session.gardenId,
      [this, alive, sessionId](std::optional<HarvestAssignment> assignment) {
        if (!assignment || alive.expired()) return;
        unawaited([&] {
          services_.gardens.assignSession(sessionId, assignment->gardenId, assignment->flowerId);
          // Reassigning can move a session to another garden, so the lists are read again and not
          // patched.
          load();
        });
      },
      HarvestAssignmentServices{services_.gardens, services_.analytics, services_.editFlower});
}

void GardenDetailPage::editGarden() {
  if (garden_.isDefault) return;
  std::weak_ptr<bool> alive = alive_;
  Navigator::of(*this).push(std::make_unique<PlantGardenPage>(garden_),
                            resultOf<Garden>([this, alive](std::optional<Garden> edited) {
                              if (!edited || alive.expired()) return;
                              unawaited([&] {
                                services_.gardens.updateGarden(*edited);
                                garden_ = *edited;
                                // Session rows take their garden name from this map, so it must be
                                // updated before showSessions() rebuilds them.
                                if (garden_.id) gardensById_[*garden_.id] = garden_;
                                showGarden();
                                showSessions(true);
                                showSessions(false);
                              });
                            }));
}

void GardenDetailPage::confirmDelete() {
  if (garden_.isDefault || !garden_.id) return;
  const std::string id = *garden_.id;
  std::weak_ptr<bool> alive = alive_;
  confirmDeleteGarden(*this, garden_.name, [this, alive, id](bool confirmed) {
    if (!confirmed || alive.expired()) return;
    unawaited([&] {
      services_.gardens.deleteGarden(id);
      // Reached only when the delete succeeded. It comes last because popping the page may destroy
      // it.
      close();
    });
  });
}

// Inserts or replaces by id, keeping flowerTitles_ and allFlowers_ in agreement.
void GardenDetailPage::rememberFlower(const Flower& flower) {
  if (!flower.id) return;
  flowerTitles_[*flower.id] = flower.title;
  const auto found = std::find_if(allFlowers_.begin(), allFlowers_.end(),
                                  [&](const Flower& f) { return f.id == flower.id; });
  if (found == allFlowers_.end()) {
    allFlowers_.push_back(flower);
  } else {
    *found = flower;
  }
}

void GardenDetailPage::forgetFlower(const std::string& flowerId) {
  flowerTitles_.erase(flowerId);
  std::erase_if(allFlowers_, [&](const Flower& f) { return f.id == flowerId; });
}

// The pointer leads into flowers_ and holds only until that vector changes, so callers use it at
// once. A flower without an id never matches.
const Flower* GardenDetailPage::findFlower(const std::string& flowerId) const {
  const auto found =
      std::find_if(flowers_.begin(), flowers_.end(), [&](const Flower& f) { return f.id == flowerId; });
  return found == flowers_.end() ? nullptr : &*found;
}

}  // namespace melliwax
