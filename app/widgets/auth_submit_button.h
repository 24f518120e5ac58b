#pragma once

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <functional>
#include <string>

#include "widgets/progress_indicators.h"

namespace melliwax {

// The page's main button: full width, 48 high, pill-shaped and filled. While busy it is
// disabled and shows a small progress ring instead of its label.
class AuthSubmitButton : public Gtk::Button {
 public:
  explicit AuthSubmitButton(std::function<void()> action);

  void setLabel(const std::string& label);
  std::string labelText() const { return label_.get_text(); }
  void setBusy(bool busy);
  bool busy() const { return busy_; }
  const ProgressRing& ring() const { return ring_; }

 protected:
  void on_clicked() override;

 private:
  std::function<void()> action_;
  bool busy_ = false;
  Gtk::Stack face_;
  Gtk::Label label_;
  ProgressRing ring_{20, 2.5};
};

}  // namespace melliwax
