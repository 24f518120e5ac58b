/*
 * Returns silently on success; on failure it puts a Chinese or English snackbar on the outermost
 * overlay host above `context`, and throws KitError if there is none.
 */
#include "widgets/open_link.h"

#include "utils/external_link.h"
#include "widgets/kit_language.h"
#include "widgets/overlay_host.h"

namespace melliwax {

void openLink(Gtk::Widget& context, const std::string& url) {
  if (openExternalUrl(url)) return;
  SnackbarSpec message;
  message.text =
      kitUsesChinese() ? "无法打开官网，请稍后重试" : "Unable to open the website. Please try again later.";
  showSnackbar(context, message);
}

}  // namespace melliwax
