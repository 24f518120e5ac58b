/*
 * Opens the desktop's save chooser over the window that holds the given widget and returns at
 * once; the answer reaches the callback later, from the main loop. The response handler closes
 * over everything the answer needs, so the caller has nothing to keep.
 */
#include "widgets/save_file_dialog.h"

#include <glibmm/main.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/window.h>

#include "widgets/kit_language.h"

namespace melliwax {

void showSaveFileDialog(Gtk::Widget& context, const std::string& title, const std::string& suggestedName,
                        std::function<void(std::optional<std::string>)> onChosen) {
  // A widget not yet placed in a window has itself or another plain widget as its toplevel; the
  // cast then gives null and the chooser opens without a parent.
  auto* parent = dynamic_cast<Gtk::Window*>(context.get_toplevel());
  const bool chinese = kitUsesChinese();
  Glib::RefPtr<Gtk::FileChooserNative> chooser =
      parent ? Gtk::FileChooserNative::create(title, *parent, Gtk::FILE_CHOOSER_ACTION_SAVE,
                                              chinese ? "保存" : "Save", chinese ? "取消" : "Cancel")
             : Gtk::FileChooserNative::create(title, Gtk::FILE_CHOOSER_ACTION_SAVE, chinese ? "保存" : "Save",
                                              chinese ? "取消" : "Cancel");
  chooser->set_modal(true);
  chooser->set_do_overwrite_confirmation(true);
  chooser->set_current_name(suggestedName);
  // The handler keeps the chooser alive until it answers; the connection is then dropped,
  // which releases both.
  auto connection = std::make_shared<sigc::connection>();
  *connection = chooser->signal_response().connect(
      [chooser, connection, onChosen = std::move(onChosen)](int response) mutable {
        std::optional<std::string> path;
        // Every other response, and an accepted one without a local file name, leaves the path
        // unset.
        if (response == Gtk::RESPONSE_ACCEPT) {
          const std::string chosen = chooser->get_filename();
          if (!chosen.empty()) path = chosen;
        }
        auto receiver = std::move(onChosen);
        // Disconnecting destroys this lambda and its reference to the chooser, so it waits for the
        // idle loop, when the signal is no longer being emitted.
        Glib::signal_idle().connect_once([connection] { connection->disconnect(); });
        if (receiver) receiver(path);
      });
  chooser->show();
}

}  // namespace melliwax
