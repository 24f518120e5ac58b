#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include <cairomm/context.h>
#include <gtkmm/drawingarea.h>

typedef struct _RsvgHandle RsvgHandle;

namespace melliwax {

// A picture asset (SVG), loaded once per path and drawn at any size. Where it lands on whole
// device pixels it is rendered once per size in device pixels and then copied: rendering the
// document is dear, and pages such as the focus view draw the same picture again and again.
// A rendering made in advance ("<name>.<width>x<height>.png" beside the document) stands in for
// the document at its size, so pictures of a fixed size need no SVG renderer at all.
class SvgPicture {
 public:
  // The picture at `relative` below assets/ (e.g. "icons/avatar.svg"); throws
  // std::runtime_error when it cannot be read.
  static std::shared_ptr<const SvgPicture> asset(const std::string& relative);

  explicit SvgPicture(const std::filesystem::path& file);
  ~SvgPicture();
  SvgPicture(const SvgPicture&) = delete;
  SvgPicture& operator=(const SvgPicture&) = delete;

  // Draws the picture fitted (aspect kept, centred) into the rectangle.
  void draw(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width, double height) const;

  // Where the rendering of `document` made in advance at a size in pixels lives.
  static std::filesystem::path prerenderedFile(const std::filesystem::path& document, int pixelWidth,
                                               int pixelHeight);

 private:
  Cairo::RefPtr<Cairo::ImageSurface> rendered(int pixelWidth, int pixelHeight) const;
  // The rendering as a surface of the target's kind. Drawn into a window, an image's pixels go
  // to the X server at every frame (the working bee's at every second); a copy kept there goes
  // once. Images and targets of another scale take the rendering itself.
  Cairo::RefPtr<Cairo::Surface> onTarget(const Cairo::RefPtr<Cairo::ImageSurface>& picture,
                                         cairo_surface_t* target) const;
  Cairo::RefPtr<Cairo::ImageSurface> prerendered(int pixelWidth, int pixelHeight) const;
  RsvgHandle* document() const;

  std::filesystem::path file_;
  mutable RsvgHandle* document_ = nullptr;
  mutable std::map<std::pair<int, int>, Cairo::RefPtr<Cairo::ImageSurface>> rendered_;
  mutable std::map<std::tuple<cairo_device_t*, int, int>, Cairo::RefPtr<Cairo::Surface>> onTarget_;
};

// A picture asset as a widget of a fixed size.
class SvgPictureView : public Gtk::DrawingArea {
 public:
  SvgPictureView(const std::string& relative, int width, int height);
  void setAsset(const std::string& relative);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::shared_ptr<const SvgPicture> picture_;
};

}  // namespace melliwax
