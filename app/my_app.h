#pragma once

#include <gtkmm/box.h>

namespace melliwax {

// The application root. Until the onboarding gate and the navigation shell arrive
// (issue #7) it only says so.
class MyApp : public Gtk::Box {
 public:
  MyApp();
};

}  // namespace melliwax
