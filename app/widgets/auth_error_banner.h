#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "widgets/app_icons.h"

namespace melliwax {

// Why the last request failed: a rounded box in the error colours with an error icon and the
// message. Hidden while there is no message.
class AuthErrorBanner : public Gtk::Box {
 public:
  AuthErrorBanner();

  void setMessage(std::optional<std::string> message);
  std::optional<std::string> message() const { return message_; }

 private:
  std::optional<std::string> message_;
  IconView icon_;
  Gtk::Label label_;
};

}  // namespace melliwax
