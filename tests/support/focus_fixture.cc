/*
 * Builds the services of a focus session over temporary storage and one fake clock, and records
 * what they ask of the platform. The fakes are owned by the services that use them, while the
 * fixture keeps raw pointers or shared lists to look inside. A test hands the result of services()
 * to the code under test, then reads the recorded calls, titles, saved keys and newly uploaded
 * events.
 */
#include "focus_fixture.h"

namespace melliwax::testing {

void FakeAudioPlayer::play(const std::string& path, bool loop) {
  const std::string file = std::filesystem::path(path).filename().string();
  // Only the file name is recorded, so "/x/audios/rain.mp3" looped on "noise" gives "noise loop
  // rain.mp3" wherever the assets lie.
  calls_.push_back(name_ + (loop ? " loop " : " once ") + file);
}

namespace {

// Copies the address out before ownership moves on, so the raw pointer is valid only while the
// receiving service keeps the object.
template <typename T>
std::unique_ptr<T> keep(T*& raw, std::unique_ptr<T> owned) {
  raw = owned.get();
  return owned;
}

}  // namespace

// Members initialise in the header's order, not the order written here. A raw pointer or list must
// therefore be declared before the service whose initialiser fills or uses it.
FocusFixture::FocusFixture()
    : repository([this] { return garden.database.db(); }, [this] { return garden.owner; }, garden.clock,
                 garden.debug),
      preferences(directory / "preferences.json", log.logger),
      activeFocus(preferences, repository, garden.clock, log.logger),
      wakeLock(keep(inhibitor, std::make_unique<FakeInhibitor>())),
      analytics(recordingSink(uploader, garden.clock), console),
      sound(keep(alertPlayer, std::make_unique<FakeAudioPlayer>("alert", soundCalls)),
            keep(noisePlayer, std::make_unique<FakeAudioPlayer>("noise", soundCalls))) {
  analytics.init();
}

FocusSessionServices FocusFixture::services() {
  // The callbacks capture this fixture, so it has to outlive whatever holds the returned services.
  return {repository,
          preferences,
          activeFocus,
          wakeLock,
          notifications,
          haptics,
          analytics,
          clock,
          clock,
          [this]() -> SoundService& { return sound; },
          [this](const std::string& title) { trayTitles.push_back(title); },
          [this] { ++harvestPrompts; },
          log.logger};
}

std::vector<nlohmann::json> FocusFixture::takeEvents() {
  analytics.flush();
  if (uploader == nullptr) return {};
  const std::vector<nlohmann::json> all = uploader->rows();
  // The uploader's rows accumulate, and eventsSeen_ counts those already returned: with 3 seen and
  // 5 present, the last two come back.
  std::vector<nlohmann::json> fresh(all.begin() + static_cast<std::ptrdiff_t>(eventsSeen_), all.end());
  eventsSeen_ = all.size();
  return fresh;
}

// Uses up the events as takeEvents() does, so a later call of either returns only newer ones.
std::vector<std::string> FocusFixture::takeEventNames() {
  std::vector<std::string> names;
  for (const auto& row : takeEvents()) names.push_back(row["name"].get<std::string>());
  return names;
}

std::vector<std::string> FocusFixture::savedKeys() const {
  std::vector<std::string> present;
  // The result follows this list's order, not the order of saving.
  for (const char* key : {preference::kActiveFocusStartedAt, preference::kActiveFocusWorkMinutes,
                          preference::kActiveFocusPausedSeconds, preference::kActiveFocusPausedAt,
                          preference::kActiveFocusGardenId, preference::kActiveFocusFlowerId}) {
    if (preferences.containsKey(key)) present.push_back(key);
  }
  return present;
}

}  // namespace melliwax::testing
