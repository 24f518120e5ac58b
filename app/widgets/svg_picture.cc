#include "widgets/svg_picture.h"

#include <librsvg/rsvg.h>

#include <map>
#include <stdexcept>

#include "utils/app_paths.h"

namespace melliwax {

struct SvgPicture::Handle {
  RsvgHandle* rsvg = nullptr;
};

std::shared_ptr<const SvgPicture> SvgPicture::asset(const std::string& relative) {
  static std::map<std::string, std::shared_ptr<const SvgPicture>> loaded;
  auto& picture = loaded[relative];
  if (!picture) picture = std::make_shared<const SvgPicture>(assetPath(relative));
  return picture;
}

SvgPicture::SvgPicture(const std::filesystem::path& file) : handle_(std::make_unique<Handle>()) {
  GError* error = nullptr;
  handle_->rsvg = rsvg_handle_new_from_file(file.c_str(), &error);
  if (!handle_->rsvg) {
    const std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error("Cannot load picture " + file.string() + ": " + message);
  }
}

SvgPicture::~SvgPicture() { g_object_unref(handle_->rsvg); }

void SvgPicture::draw(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width,
                      double height) const {
  const RsvgRectangle viewport{x, y, width, height};
  rsvg_handle_render_document(handle_->rsvg, cr->cobj(), &viewport, nullptr);
}

SvgPictureView::SvgPictureView(const std::string& relative, int width, int height)
    : picture_(SvgPicture::asset(relative)) {
  set_size_request(width, height);
}

void SvgPictureView::setAsset(const std::string& relative) {
  picture_ = SvgPicture::asset(relative);
  queue_draw();
}

bool SvgPictureView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  picture_->draw(cr, 0, 0, get_allocated_width(), get_allocated_height());
  return true;
}

}  // namespace melliwax
