/*
 * Edits a garden's name, accent colour and icon in a form and hands the outcome back through the
 * navigator. The state is accent_, icon_ and the text of the entry; clicks and typing change it
 * and then call showChoices or showPreview to bring the widgets into line. The builders run once,
 * in a fixed order, and leave the wording to showTexts, which runs again when the language
 * changes. Save and Enter go through submit, which checks the name, and each way out ends in
 * close.
 */
#include "pages/plant_garden_page.h"

#include <gdk/gdkkeysyms.h>
#include <gdkmm/general.h>

#include <algorithm>
#include <cmath>

#include <glibmm/main.h>

#include "l10n/app_localizations.h"
#include "pages/garden_stylesheet.h"
#include "theme/css_color.h"
#include "theme/theme_state.h"
#include "widgets/app_icons.h"
#include "widgets/navigator.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

// One tint strength for the preview, the selected icon cell and the stored iconBackground, so that
// the three look alike.
constexpr double kSelectedOpacity = 0.18;
constexpr int kIconColumns = 6;

struct ColorName {
  const char* english;
  const char* chinese;
};
// Matched by position with kAccentColors: showTexts names colour i with entry i, so both arrays
// must keep the same order and length.
constexpr std::array<ColorName, 4> kColorNames{{
    {"Honey yellow", "蜂蜜黄"},
    {"Apricot orange", "杏橙色"},
    {"Forest green", "森林绿"},
    {"Warm brown", "暖棕色"},
}};

// The text without white space at either end (Unicode white space, as a user types it).
std::string trimmed(const Glib::ustring& text) {
  // Steps by character, not by byte, so wide Unicode spaces count too. "  Deep Work " gives "Deep
  // Work"; a text of spaces alone ends with both iterators equal and gives an empty string.
  auto begin = text.begin();
  auto end = text.end();
  while (begin != end && g_unichar_isspace(*begin)) ++begin;
  while (end != begin && g_unichar_isspace(*std::prev(end))) --end;
  return Glib::ustring(begin, end).raw();
}

void fillCircle(const Cairo::RefPtr<Cairo::Context>& cr, double size, double inset, std::uint32_t argb) {
  cr->arc(size / 2, size / 2, size / 2 - inset, 0, 2 * M_PI);
  Gdk::Cairo::set_source_rgba(cr, rgbaOf(argb));
  cr->fill();
}

// A stroke lies half on each side of its path, so the radius is cut by half the width to stay
// inside the square: size 40 and width 2 give radius 19, painted from 18 to 20.
void ringCircle(const Cairo::RefPtr<Cairo::Context>& cr, double size, double width, std::uint32_t argb) {
  cr->arc(size / 2, size / 2, (size - width) / 2, 0, 2 * M_PI);
  cr->set_line_width(width);
  Gdk::Cairo::set_source_rgba(cr, rgbaOf(argb));
  cr->stroke();
}

// Turns an icon's name into words for the choice button's name: "a_b" becomes "a b".
std::string iconName(const GardenIcon& icon) {
  std::string name(icon.name);
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

}  // namespace

// garden_ is declared before accent_ and icon_ and so is initialised first. They read the member
// because the parameter has already been moved from.
PlantGardenPage::PlantGardenPage(std::optional<Garden> garden)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      garden_(std::move(garden)),
      accent_(garden_ ? garden_->accentColor : kAccentColors[0]),
      icon_(garden_ ? garden_->icon : GardenIcons::fromKey(kDefaultIconKey)) {
  installGardenStylesheet();
  get_style_context()->add_class("plant-garden-page");
  buildHeader();
  form_.get_style_context()->add_class("plant-form");
  form_.set_halign(Gtk::ALIGN_CENTER);
  buildPreview();
  buildNameField();
  buildColorChoices();
  buildIconPicker();
  buildSaveButton();
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(form_);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);

  // Setting the text fires the changed signal and so showPreview, which needs accent_, icon_ and
  // the preview widgets to exist by now.
  if (garden_) name_.set_text(garden_->name);
  showTexts();
  showChoices();
  showPreview();
  show_all_children();
  nameError_.hide();

  connections_ +=
      AppLocalizations::signalChanged().connect(sigc::mem_fun(*this, &PlantGardenPage::showTexts));
  // The painters ask for the colour scheme while drawing, so a redraw is enough to follow the
  // theme.
  connections_ += signalThemeChanged().connect([this] { showChoices(); });
}

// A waiting idle callback holds this page and its choice buttons, so it must not run after they
// are gone.
PlantGardenPage::~PlantGardenPage() { fitLater_.disconnect(); }

void PlantGardenPage::buildHeader() {
  header_.get_style_context()->add_class("plant-header");
  back_.get_style_context()->add_class("image-button");
  back_.set_relief(Gtk::RELIEF_NONE);
  back_.add(*makeIcon(AppIcons::arrowBack, 24));
  back_.signal_clicked().connect([this] { close(std::nullopt); });
  header_.pack_start(back_, false, false);
  title_.get_style_context()->add_class("title-large");
  title_.get_style_context()->add_class("plant-title");
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  header_.set_center_widget(title_);
  pack_start(header_, false, false);
}

void PlantGardenPage::buildPreview() {
  preview_.get_style_context()->add_class("plant-preview");
  preview_.pack_start(previewIcon_, false, false);
  previewName_.get_style_context()->add_class("title-large");
  previewName_.get_style_context()->add_class("plant-preview-name");
  previewName_.set_xalign(0);
  previewName_.set_ellipsize(Pango::ELLIPSIZE_END);
  previewName_.set_single_line_mode(true);
  preview_.pack_start(previewName_, true, true);
  form_.pack_start(preview_, false, false);
}

// The order of calls fixes the index in sections_: name 0, colour 1, icon 2. showTexts relies on
// it, so moving a builder means changing the indexes there.
Gtk::Label& PlantGardenPage::addSection() {
  auto* label = Gtk::manage(new Gtk::Label());
  label->get_style_context()->add_class("label-large");
  label->get_style_context()->add_class("plant-section");
  label->set_xalign(0);
  sections_.push_back(label);
  form_.pack_start(*label, false, false);
  return *label;
}

void PlantGardenPage::buildNameField() {
  addSection();
  name_.get_style_context()->add_class("body-medium");
  name_.set_activates_default(false);
  name_.signal_changed().connect([this] { showPreview(); });
  // Enter in the only text field submits the form.
  name_.signal_activate().connect([this] { submit(); });
  form_.pack_start(name_, false, false);
  nameError_.get_style_context()->add_class("body-small");
  nameError_.get_style_context()->add_class("plant-name-error");
  nameError_.set_xalign(0);
  // Keeps show_all from revealing the error; submit shows it when the name is blank.
  nameError_.set_no_show_all(true);
  form_.pack_start(nameError_, false, false);
}

void PlantGardenPage::buildColorChoices() {
  addSection();
  for (std::size_t i = 0; i < kAccentColors.size(); ++i) {
    // Copied for the two closures below, which outlive this pass of the loop.
    const std::uint32_t color = kAccentColors[i];
    auto* choice = Gtk::manage(new GardenChoiceButton(
        40, [color](const Cairo::RefPtr<Cairo::Context>& cr, double size, bool selected) {
          fillCircle(cr, size, 0, color);
          if (!selected) return;
          ringCircle(cr, size, 2, activeColorScheme().onSurface);
          cr->translate(size / 4, size / 4);
          drawIcon(cr, AppIcons::check, size / 2, 0xFFFFFFFF);
        }));
    // showChoices also repaints the icon cells, since the selected one is drawn in the accent
    // colour.
    choice->signal_clicked().connect([this, color] {
      accent_ = color;
      showChoices();
      showPreview();
    });
    colorChoices_.push_back(choice);
    colors_.pack_start(*choice, false, false);
  }
  form_.pack_start(colors_, false, false);
}

// Each cell paints itself from accent_ as it is at drawing time, so a new colour needs no new
// buttons. The symbol is half the cell's size and starts a quarter in, which centres it: in a cell
// of 48 it covers 12 to 36.
void PlantGardenPage::buildIconPicker() {
  addSection();
  icons_.set_column_homogeneous(true);
  icons_.set_row_spacing(10);
  const auto& all = GardenIcons::all();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const GardenIcon icon = all[i];
    auto* choice = Gtk::manage(new GardenChoiceButton(
        iconCellSize(0), [this, icon](const Cairo::RefPtr<Cairo::Context>& cr, double size, bool selected) {
          const ColorScheme& scheme = activeColorScheme();
          if (selected) fillCircle(cr, size, 0, withOpacity(accent_, kSelectedOpacity));
          ringCircle(cr, size, selected ? 2 : 1, selected ? accent_ : scheme.outlineVariant);
          cr->translate(size / 4, size / 4);
          drawIcon(cr, icon.codepoint, size / 2, selected ? accent_ : scheme.onSurfaceVariant);
        }));
    choice->setName(iconName(icon));
    choice->set_hexpand(true);
    choice->signal_clicked().connect([this, icon] {
      icon_ = icon;
      showChoices();
      showPreview();
    });
    iconChoices_.push_back(choice);
    // Fills row by row: with six columns, icon 8 lands in column 2 of row 1.
    icons_.attach(*choice, static_cast<int>(i) % kIconColumns, static_cast<int>(i) / kIconColumns);
  }
  icons_.signal_size_allocate().connect([this](Gtk::Allocation&) { fitIconCells(); });
  form_.pack_start(icons_, false, false);
}

// Takes 40 off the width, shares the rest among the columns and keeps the side within 28 to 48. A
// width of 300 gives 43, 520 gives 80 and so 48, and 0 gives 28, the size the cells start with.
int PlantGardenPage::iconCellSize(int width) { return std::clamp((width - 40) / kIconColumns, 28, 48); }

void PlantGardenPage::fitIconCells() {
  const int size = iconCellSize(icons_.get_allocated_width());
  // The cells are resized together, so the first speaks for them all. Stopping on an equal size
  // keeps the allocation that follows a resize from queuing another one.
  if (iconChoices_.empty() || iconChoices_.front()->size() == size) return;
  // A new size request during allocation would be lost; it waits until the layout is done.
  fitLater_.disconnect();
  // Returning false makes the callback run once.
  fitLater_ = Glib::signal_idle().connect([this, size] {
    for (GardenChoiceButton* choice : iconChoices_) choice->setSize(size);
    return false;
  });
}

void PlantGardenPage::buildSaveButton() {
  save_.get_style_context()->add_class("filled");
  save_.get_style_context()->add_class("plant-save");
  saveLabel_.get_style_context()->add_class("label-large");
  save_.add(saveLabel_);
  save_.signal_clicked().connect([this] { submit(); });
  form_.pack_start(save_, false, false);
}

void PlantGardenPage::showTexts() {
  title_.set_text(garden_ ? tr("Edit Garden", "编辑花园") : tr("Plant New Garden", "新建花园"));
  const std::string back = tr("Back", "返回");
  back_.set_tooltip_text(back);
  setAccessibleName(back_, back);
  sections_[0]->set_text(tr("Garden Name", "花园名称"));
  sections_[1]->set_text(tr("Accent Color", "主题色"));
  sections_[2]->set_text(tr("Icon", "图标"));
  name_.set_placeholder_text(tr("e.g. Deep Work", "例如：深度工作"));
  setAccessibleName(name_, tr("Garden Name", "花园名称"));
  nameError_.set_text(tr("Please enter a garden name", "请输入花园名称"));
  for (std::size_t i = 0; i < colorChoices_.size(); ++i) {
    colorChoices_[i]->setName(tr(kColorNames[i].english, kColorNames[i].chinese));
  }
  saveLabel_.set_text(tr("Save", "保存"));
}

// A garden whose accent is not among the four offered gets no marked colour and keeps its own
// until one is clicked. The explicit redraw matters for buttons whose selected state stays the
// same while the accent or theme changes.
void PlantGardenPage::showChoices() {
  for (std::size_t i = 0; i < colorChoices_.size(); ++i) {
    colorChoices_[i]->setSelected(kAccentColors[i] == accent_);
    colorChoices_[i]->queue_draw();
  }
  const auto& all = GardenIcons::all();
  for (std::size_t i = 0; i < iconChoices_.size(); ++i) {
    iconChoices_[i]->setSelected(all[i] == icon_);
    iconChoices_[i]->queue_draw();
  }
}

void PlantGardenPage::showPreview() {
  previewIcon_.show(icon_, accent_, withOpacity(accent_, kSelectedOpacity));
  const std::string name = trimmed(name_.get_text());
  // The placeholder stays English in both languages, as the preview of an unnamed garden.
  previewName_.set_text(name.empty() ? "Garden Name" : name);
}

// An edited garden keeps its identity, history and place in the order; a new one keeps the
// defaults of Garden for those. Both icon colours are derived from the accent, whatever the edited
// garden had before.
Garden PlantGardenPage::result() const {
  Garden garden;
  if (garden_) {
    garden.id = garden_->id;
    garden.sessions = garden_->sessions;
    garden.nectarMinutes = garden_->nectarMinutes;
    garden.flowers = garden_->flowers;
    garden.createdAt = garden_->createdAt;
    garden.isDefault = garden_->isDefault;
    garden.sortOrder = garden_->sortOrder;
  }
  garden.name = trimmed(name_.get_text());
  garden.accentColor = accent_;
  garden.icon = icon_;
  garden.iconColor = accent_;
  garden.iconBackground = withOpacity(accent_, kSelectedOpacity);
  return garden;
}

void PlantGardenPage::submit() {
  // A name of spaces alone counts as empty. The error stays up until the next submit, as typing
  // refreshes just the preview.
  if (trimmed(name_.get_text()).empty()) {
    nameError_.show();
    name_.get_style_context()->add_class("error");
    name_.grab_focus();
    return;
  }
  nameError_.hide();
  name_.get_style_context()->remove_class("error");
  close(result());
}

// The first call wins and closing_ is not reset, so Escape pressed right after Save cannot pop a
// second page. An empty any means that the form was left without saving.
void PlantGardenPage::close(std::optional<Garden> result) {
  if (closing_) return;
  closing_ = true;
  Navigator::of(*this).pop(result ? std::any(*result) : std::any());
}

bool PlantGardenPage::on_key_press_event(GdkEventKey* event) {
  // The base class gets the key first; an Escape it did not use then acts like the back arrow.
  if (Gtk::Box::on_key_press_event(event)) return true;
  if (event->keyval != GDK_KEY_Escape) return false;
  close(std::nullopt);
  return true;
}

}  // namespace melliwax
