#include <melliwax/curl_library.h>

#include "my_application.h"
#include "services/app_database.h"
#include "utils/app_config.h"

int main(int argc, char** argv) {
  // The database key takes tens of milliseconds to derive: that runs beside GTK's start-up.
  melliwax::AppDatabase::instance().prepareKey();
  // So does loading libcurl where there is a backend: its client checks its address at start-up.
  if (melliwax::AppConfig::hasBackend()) melliwax::clients::loadCurlLibraryInBackground();
  g_autoptr(MyApplication) app = my_application_new();
  return g_application_run(G_APPLICATION(app), argc, argv);
}
