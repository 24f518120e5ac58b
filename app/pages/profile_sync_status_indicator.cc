/*
 * Shows or hides a progress ring by re-reading the sync service whenever its enabled flag, its
 * state or the interface language changes.
 */
#include "pages/profile_sync_status_indicator.h"

#include "l10n/app_localizations.h"

namespace melliwax {

ProfileSyncStatusIndicator::ProfileSyncStatusIndicator(SyncService& sync) : sync_(sync) {
  set_size_request(18, 18);
  set_valign(Gtk::ALIGN_CENTER);
  // Without this, a show_all() on a parent would reveal the ring while nothing is syncing.
  ring_.set_no_show_all(true);
  pack_start(ring_, false, false);
  connections_ += sync_.enabled().signalChanged().connect([this](bool) { update(); });
  connections_ += sync_.state().signalChanged().connect([this](SyncState) { update(); });
  connections_ += AppLocalizations::signalChanged().connect([this] { update(); });
  update();
}

// Reads both values afresh, so the handlers can ignore their arguments.
void ProfileSyncStatusIndicator::update() {
  const SyncState state = sync_.state().value();
  const bool busy =
      sync_.enabled().value() && (state == SyncState::connecting || state == SyncState::syncing);
  const std::string name = tr("Syncing…", "同步中…");
  ring_.set_tooltip_text(name);
  ring_.get_accessible()->set_name(name);
  ring_.set_visible(busy);
}

}  // namespace melliwax
