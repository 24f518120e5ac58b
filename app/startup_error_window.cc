#include "startup_error_window.h"

#include <cstdlib>

#include "utils/app_file_log.h"

namespace melliwax {

namespace {

void quitWithFailure() {
  appFileLogger().flush();
  std::exit(1);
}

}  // namespace

// Plain GTK on purpose: this window must work even when start-up failed before the app's
// own widgets and theme were set up.
GtkWidget* showStartupErrorWindow(const StartupErrorMessage& message) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), message.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), 520, -1);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                     quitWithFailure();
                     return TRUE;
                   }),
                   nullptr);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(box), 24);

  GtkWidget* heading = gtk_label_new(nullptr);
  gchar* markup = g_markup_printf_escaped("<b><big>%s</big></b>", message.title.c_str());
  gtk_label_set_markup(GTK_LABEL(heading), markup);
  g_free(markup);
  gtk_label_set_xalign(GTK_LABEL(heading), 0);

  // Selectable, so that a path or the details can be copied; but it takes no keyboard focus,
  // since a selectable label that gets the focus selects its whole text.
  GtkWidget* text = gtk_label_new(message.text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(text), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_selectable(GTK_LABEL(text), TRUE);
  gtk_widget_set_can_focus(text, FALSE);
  gtk_label_set_xalign(GTK_LABEL(text), 0);
  gtk_label_set_max_width_chars(GTK_LABEL(text), 64);
  // A wrapped label asks for the height it needs at its narrowest; without a width of its own
  // that is many short lines, and the window opened with a wide empty band.
  gtk_label_set_width_chars(GTK_LABEL(text), 56);
  gtk_widget_set_valign(text, GTK_ALIGN_START);

  GtkWidget* quit = gtk_button_new_with_mnemonic(message.quitLabel.c_str());
  gtk_widget_set_halign(quit, GTK_ALIGN_END);
  g_signal_connect(quit, "clicked", G_CALLBACK(+[](GtkButton*, gpointer) { quitWithFailure(); }), nullptr);

  gtk_box_pack_start(GTK_BOX(box), heading, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), text, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(box), quit, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_grab_focus(quit);
  gtk_widget_show_all(window);
  return window;
}

}  // namespace melliwax
