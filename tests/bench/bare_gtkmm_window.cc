// The yardstick of the start-up benchmark: the least a gtkmm 3 program does to show a window.
#include <gtkmm.h>

int main(int argc, char** argv) {
  auto application =
      Gtk::Application::create(argc, argv, "org.example.BareWindow", Gio::APPLICATION_NON_UNIQUE);
  Gtk::Window window;
  window.set_title("bare gtkmm window");
  window.set_default_size(800, 600);
  Gtk::Label label("A bare gtkmm window");
  window.add(label);
  label.show();
  return application->run(window);
}
