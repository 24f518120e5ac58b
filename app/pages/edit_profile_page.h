#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <optional>

#include "pages/auth_form_page.h"
#include "widgets/auth_text_field.h"

namespace melliwax {

// Changes the name the account shows, kept in the account's metadata. Pops with true once the
// new name is stored; going back pops it with no result.
class EditProfilePage : public AuthFormPage {
 public:
  explicit EditProfilePage(AuthService& auth = AuthService::instance());

  AuthTextField& nameField() { return name_; }

 protected:
  // Stores the trimmed name; a blank one is refused without asking the server.
  void submit() override;

 private:
  void showTexts();

  AuthTextField name_;
};

// Opens the profile editor over the page that holds `context`; `done` gets true after a saved
// name, none when the page was left.
void showEditProfilePage(Gtk::Widget& context, std::function<void(std::optional<bool>)> done,
                         AuthService& auth = AuthService::instance());

}  // namespace melliwax
