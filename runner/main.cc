#include "engine/app_project.h"
#include "my_application.h"

int main(int argc, char** argv) {
  mw_app_prepare_entrypoint();
  g_autoptr(MyApplication) app = my_application_new();
  return g_application_run(G_APPLICATION(app), argc, argv);
}
