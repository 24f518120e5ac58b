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
GtkWidget* showStartupErrorWindow(const std::string& step, const std::string& error) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "melliwax could not start");
  gtk_window_set_default_size(GTK_WINDOW(window), 480, -1);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                     quitWithFailure();
                     return TRUE;
                   }),
                   nullptr);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(box), 24);

  GtkWidget* heading = gtk_label_new(nullptr);
  gchar* markup = g_markup_printf_escaped("<b><big>melliwax could not start</big></b>");
  gtk_label_set_markup(GTK_LABEL(heading), markup);
  g_free(markup);
  gtk_label_set_xalign(GTK_LABEL(heading), 0);

  const std::string text = "Start-up stopped at the step \"" + step + "\":\n" + error +
                           "\n\nThe details are in the log file. Your data has not been changed.";
  GtkWidget* message = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
  gtk_label_set_selectable(GTK_LABEL(message), TRUE);
  gtk_label_set_xalign(GTK_LABEL(message), 0);
  gtk_label_set_max_width_chars(GTK_LABEL(message), 60);

  GtkWidget* quit = gtk_button_new_with_mnemonic("_Quit");
  gtk_widget_set_halign(quit, GTK_ALIGN_END);
  g_signal_connect(quit, "clicked", G_CALLBACK(+[](GtkButton*, gpointer) { quitWithFailure(); }), nullptr);

  gtk_box_pack_start(GTK_BOX(box), heading, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), message, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(box), quit, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(quit);
  return window;
}

}  // namespace melliwax
