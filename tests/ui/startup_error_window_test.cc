/*
 * Shows the startup error window once in each of two languages and checks its title, message text,
 * selection and initial focus. The expected strings come from the same message object that was
 * given to the window, so the test covers how the text is shown and not its wording.
 */
#include "startup_error_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui_events.h"

namespace melliwax {
namespace {

using testing::runUntil;

// Collects labels depth first, including those inside buttons, which is why the caller picks the
// message by its text. The list from GTK is the caller's to free, but the widgets in it stay owned
// by their container.
std::vector<GtkLabel*> labelsIn(GtkWidget* widget) {
  std::vector<GtkLabel*> labels;
  if (GTK_IS_LABEL(widget)) labels.push_back(GTK_LABEL(widget));
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr; child = child->next) {
      for (GtkLabel* label : labelsIn(GTK_WIDGET(child->data))) labels.push_back(label);
    }
    g_list_free(children);
  }
  return labels;
}

TEST(StartupErrorWindow, ShowsTheMessageInItsLanguageWithNothingSelected) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    const StartupFailure failure{StartupFailureCause::damaged, "/home/bee/melliwax-sync.db",
                                 "disk image is malformed"};
    const StartupErrorMessage message = startupErrorMessage(failure, "/home/bee/logs/latest.log", language);
    GtkWidget* window = showStartupErrorWindow(message);
    gtk_window_present(GTK_WINDOW(window));
    ASSERT_TRUE(runUntil([window] { return gtk_widget_get_mapped(window); })) << "the window did not come up";
    // Focus can settle after the window is mapped, so events run a little longer before selection
    // and focus are read.
    testing::pump(100);

    EXPECT_EQ(std::string(gtk_window_get_title(GTK_WINDOW(window))), message.title);
    const auto labels = labelsIn(window);
    bool shown = false;
    for (GtkLabel* label : labels) {
      if (gtk_label_get_text(label) != message.text) continue;
      shown = true;
      // A selectable label given the keyboard selects all its text, and a key press would
      // then act on all of it.
      EXPECT_FALSE(gtk_label_get_selection_bounds(label, nullptr, nullptr))
          << AppLocalizations::codeOf(language);
    }
    EXPECT_TRUE(shown) << AppLocalizations::codeOf(language);
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    ASSERT_TRUE(GTK_IS_BUTTON(focus)) << AppLocalizations::codeOf(language);
    EXPECT_EQ(std::string(gtk_button_get_label(GTK_BUTTON(focus))), message.quitLabel);
    // GTK itself holds a reference to a toplevel window, so it has to be destroyed explicitly
    // before the next language's window opens.
    gtk_widget_destroy(window);
  }
}

}  // namespace
}  // namespace melliwax
