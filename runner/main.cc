#include "my_application.h"
#include "services/app_database.h"

int main(int argc, char** argv) {
  // The database key takes tens of milliseconds to derive: that runs beside GTK's start-up.
  melliwax::AppDatabase::instance().prepareKey();
  g_autoptr(MyApplication) app = my_application_new();
  return g_application_run(G_APPLICATION(app), argc, argv);
}
