#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

namespace melliwax {

// The second question before an account is deleted: the user types the confirmation word
// ("DELETE", or "删除" in Chinese) before "Delete Account" can be pressed. Its texts are those
// of the language active when it is built.
class DeleteAccountConfirmDialog : public Gtk::Box {
 public:
  DeleteAccountConfirmDialog();

  // The word to type in the active language.
  static std::string word();
  // Whether the typed text, trimmed, is the word exactly (case counts).
  bool matches() const;

  Gtk::Entry& field() { return field_; }
  Gtk::Button& cancelButton() { return cancel_; }
  Gtk::Button& deleteButton() { return delete_; }

 private:
  void showMatch();

  std::string word_;
  Gtk::Label title_;
  Gtk::Label message_;
  Gtk::Entry field_;
  Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button cancel_;
  Gtk::Button delete_;
};

// Shows the dialog over the page that holds `context`; a click beside it does not close it.
// `done` gets true only for "Delete Account"; "Cancel" and Escape give false.
void showDeleteAccountConfirmDialog(Gtk::Widget& context, std::function<void(bool)> done);

}  // namespace melliwax
