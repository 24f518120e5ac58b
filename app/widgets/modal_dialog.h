#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <string>
#include <vector>

#include "widgets/modal_layer.h"

namespace melliwax {

// A modal dialog centred in the window. With `barrierDismissible` false a click outside it
// does nothing; Escape still dismisses it (without a result).
class ModalDialog : public ModalLayer {
 public:
  ModalDialog(std::unique_ptr<Gtk::Widget> content, ResultCallback onResult, bool barrierDismissible);

 protected:
  Gdk::Rectangle place(int width, int height) override;
  void onProgress(double progress) override;

 private:
  std::unique_ptr<Gtk::Widget> content_;
  Gtk::ScrolledWindow scroller_;
};

ModalDialog& showModalDialog(Gtk::Widget& context, std::unique_ptr<Gtk::Widget> content,
                             ResultCallback onResult, bool barrierDismissible = true);

enum class DialogActionStyle { text, filled, destructive };

struct DialogAction {
  std::string label{};
  std::any result{};
  DialogActionStyle style = DialogActionStyle::text;
};

// The usual dialog: a title, a message and/or a body widget, and a row of buttons that each
// close it with their result.
struct AlertDialogSpec {
  std::string title{};
  std::string message{};
  std::unique_ptr<Gtk::Widget> body{};
  std::vector<DialogAction> actions{};
  bool centerActions = false;
  bool barrierDismissible = true;
};

ModalDialog& showAlertDialog(Gtk::Widget& context, AlertDialogSpec spec, ResultCallback onResult);

}  // namespace melliwax
