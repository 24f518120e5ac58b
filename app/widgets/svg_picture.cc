#include "widgets/svg_picture.h"

#include <dlfcn.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>

#include "utils/app_paths.h"

namespace melliwax {

namespace {

// A picture is shown at one or two sizes (and scales); more means sizes that come and go.
constexpr std::size_t kSizesKept = 4;

// The SVG renderer, loaded when the first picture is rendered from its document rather than
// with the program: loading it alone makes about two MiB resident, and the pictures of fixed
// size come from renderings made in advance, so a session may never need it.
struct SvgRenderer {
  decltype(&rsvg_handle_new_from_file) open;
  decltype(&rsvg_handle_render_document) render;
};

template <typename Function>
Function symbol(void* library, const char* name) {
  void* address = dlsym(library, name);
  if (address == nullptr) throw std::runtime_error(std::string("The SVG renderer lacks ") + name);
  return reinterpret_cast<Function>(address);
}

const SvgRenderer& svgRenderer() {
  // A failed load throws out of the initialisation, so the next picture tries again.
  static const SvgRenderer renderer = [] {
    void* library = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
      throw std::runtime_error(std::string("Cannot load the SVG renderer: ") + dlerror());
    return SvgRenderer{symbol<decltype(SvgRenderer::open)>(library, "rsvg_handle_new_from_file"),
                       symbol<decltype(SvgRenderer::render)>(library, "rsvg_handle_render_document")};
  }();
  return renderer;
}

}  // namespace

std::shared_ptr<const SvgPicture> SvgPicture::asset(const std::string& relative) {
  static std::map<std::string, std::shared_ptr<const SvgPicture>> loaded;
  auto& picture = loaded[relative];
  if (!picture) picture = std::make_shared<const SvgPicture>(assetPath(relative));
  return picture;
}

SvgPicture::SvgPicture(const std::filesystem::path& file) : file_(file) {
  if (!std::ifstream(file))
    throw std::runtime_error("Cannot load picture " + file.string() + ": cannot read it");
}

SvgPicture::~SvgPicture() {
  if (document_) g_object_unref(document_);
}

RsvgHandle* SvgPicture::document() const {
  // Read at the first rendering: a picture drawn only from its renderings never needs it.
  if (document_) return document_;
  GError* error = nullptr;
  document_ = svgRenderer().open(file_.c_str(), &error);
  if (!document_) {
    const std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error("Cannot load picture " + file_.string() + ": " + message);
  }
  return document_;
}

void SvgPicture::draw(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width,
                      double height) const {
  // Where the rectangle lands in the target's pixels (the context's matrix, then the target's
  // own scale and offset): a copy is as sharp as a rendering only on whole pixels, with no
  // rotation or skew.
  double scaleX = 1;
  double skewY = 0;
  double skewX = 0;
  double scaleY = 1;
  cr->user_to_device_distance(scaleX, skewY);
  cr->user_to_device_distance(skewX, scaleY);
  double left = x;
  double top = y;
  cr->user_to_device(left, top);
  double targetScaleX = 1;
  double targetScaleY = 1;
  double offsetX = 0;
  double offsetY = 0;
  cairo_surface_t* target = cairo_get_target(cr->cobj());
  cairo_surface_get_device_scale(target, &targetScaleX, &targetScaleY);
  cairo_surface_get_device_offset(target, &offsetX, &offsetY);
  scaleX *= targetScaleX;
  scaleY *= targetScaleY;
  left = left * targetScaleX + offsetX;
  top = top * targetScaleY + offsetY;
  const double pixelWidth = width * scaleX;
  const double pixelHeight = height * scaleY;
  const auto whole = [](double value) { return std::abs(value - std::round(value)) < 1e-6; };
  if (skewX != 0 || skewY != 0 || scaleX <= 0 || scaleY <= 0 || !whole(left) || !whole(top) ||
      !whole(pixelWidth) || !whole(pixelHeight) || pixelWidth < 1 || pixelHeight < 1) {
    const RsvgRectangle viewport{x, y, width, height};
    svgRenderer().render(document(), cr->cobj(), &viewport, nullptr);
    return;
  }
  const auto picture = onTarget(
      rendered(static_cast<int>(std::lround(pixelWidth)), static_cast<int>(std::lround(pixelHeight))),
      target);
  cr->save();
  cr->translate(x, y);
  cr->scale(1 / scaleX, 1 / scaleY);
  cr->set_source(picture, 0, 0);
  cr->paint();
  cr->restore();
}

Cairo::RefPtr<Cairo::Surface> SvgPicture::onTarget(const Cairo::RefPtr<Cairo::ImageSurface>& picture,
                                                   cairo_surface_t* target) const {
  // A target with a scale of its own would make the copy's pixels that many times larger.
  double scaleX = 1;
  double scaleY = 1;
  cairo_surface_get_device_scale(target, &scaleX, &scaleY);
  if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE || scaleX != 1 || scaleY != 1)
    return picture;
  const auto key = std::tuple{cairo_surface_get_device(target), picture->get_width(), picture->get_height()};
  if (const auto found = onTarget_.find(key); found != onTarget_.end()) return found->second;
  cairo_surface_t* copy = cairo_surface_create_similar(target, CAIRO_CONTENT_COLOR_ALPHA,
                                                       picture->get_width(), picture->get_height());
  if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(copy);
    return picture;
  }
  const auto surface = Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(copy, true));
  const auto cr = Cairo::Context::create(surface);
  cr->set_operator(Cairo::OPERATOR_SOURCE);
  cr->set_source(picture, 0, 0);
  cr->paint();
  if (onTarget_.size() >= kSizesKept) onTarget_.clear();
  onTarget_.emplace(key, surface);
  return surface;
}

Cairo::RefPtr<Cairo::ImageSurface> SvgPicture::rendered(int pixelWidth, int pixelHeight) const {
  const std::pair key{pixelWidth, pixelHeight};
  if (const auto found = rendered_.find(key); found != rendered_.end()) return found->second;
  if (rendered_.size() >= kSizesKept) rendered_.clear();
  auto surface = prerendered(pixelWidth, pixelHeight);
  if (!surface) {
    surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, pixelWidth, pixelHeight);
    const auto context = Cairo::Context::create(surface);
    const RsvgRectangle viewport{0, 0, static_cast<double>(pixelWidth), static_cast<double>(pixelHeight)};
    svgRenderer().render(document(), context->cobj(), &viewport, nullptr);
  }
  rendered_.emplace(key, surface);
  return surface;
}

std::filesystem::path SvgPicture::prerenderedFile(const std::filesystem::path& document, int pixelWidth,
                                                  int pixelHeight) {
  auto file = document;
  file.replace_extension(std::to_string(pixelWidth) + "x" + std::to_string(pixelHeight) + ".png");
  return file;
}

Cairo::RefPtr<Cairo::ImageSurface> SvgPicture::prerendered(int pixelWidth, int pixelHeight) const {
  // scripts/prerender_artwork.sh renders the pictures of fixed size beside their documents.
  const auto file = prerenderedFile(file_, pixelWidth, pixelHeight);
  if (!std::filesystem::exists(file)) return {};
  auto surface = Cairo::ImageSurface::create_from_png(file.string());
  if (surface->get_width() != pixelWidth || surface->get_height() != pixelHeight) return {};
  return surface;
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
