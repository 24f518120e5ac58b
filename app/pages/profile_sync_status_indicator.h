#pragma once

#include <gtkmm/box.h>

#include "services/sync_service.h"
#include "utils/observable.h"
#include "widgets/progress_indicators.h"

namespace melliwax {

// An 18 by 18 area beside "Data sync": a small spinning ring, named "Syncing…" for screen
// readers and as its tooltip, while sync is on and connecting or syncing; empty otherwise.
class ProfileSyncStatusIndicator : public Gtk::Box {
 public:
  explicit ProfileSyncStatusIndicator(SyncService& sync);

  bool busy() const { return ring_.get_visible(); }

 private:
  void update();

  SyncService& sync_;
  ProgressRing ring_{18, 2};
  ConnectionSet connections_;
};

}  // namespace melliwax
