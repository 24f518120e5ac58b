#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "models/garden.h"
#include "pages/garden_choice_button.h"
#include "pages/garden_icon_circle.h"
#include "utils/observable.h"
#include "widgets/fixed_width_column.h"

namespace melliwax {

// The form for a new garden, or for an existing one when given. It writes nothing: Save pops
// it with the `Garden` built from the form; the back arrow pops it with no result.
class PlantGardenPage : public Gtk::Box {
 public:
  // The accent colours offered, in order; the first is the default.
  static constexpr std::array<std::uint32_t, 4> kAccentColors{0xFFF2C94C, 0xFFF4A261, 0xFF2F6B4F, 0xFF8D6E63};
  static constexpr char kDefaultIconKey[] = "mail_outline";

  explicit PlantGardenPage(std::optional<Garden> garden = std::nullopt);
  ~PlantGardenPage() override;

  // The garden Save would return now (without validating the name).
  Garden result() const;
  // The side of an icon choice for a picker `width` wide.
  static int iconCellSize(int width);

  // The shown parts, for keyboard focus and tests.
  Gtk::Button& backButton() { return back_; }
  const Gtk::Label& title() const { return title_; }
  const GardenIconCircle& previewIcon() const { return previewIcon_; }
  const Gtk::Label& previewName() const { return previewName_; }
  Gtk::Entry& nameField() { return name_; }
  const Gtk::Label& nameError() const { return nameError_; }
  GardenChoiceButton& colorChoice(std::size_t index) { return *colorChoices_.at(index); }
  GardenChoiceButton& iconChoice(std::size_t index) { return *iconChoices_.at(index); }
  Gtk::Button& saveButton() { return save_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void buildHeader();
  void buildPreview();
  void buildNameField();
  void buildColorChoices();
  void buildIconPicker();
  void buildSaveButton();
  Gtk::Label& addSection();
  void showTexts();
  void showChoices();
  void showPreview();
  void fitIconCells();
  void submit();
  void close(std::optional<Garden> result);

  std::optional<Garden> garden_;
  std::uint32_t accent_;
  GardenIcon icon_;
  bool closing_ = false;

  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button back_;
  Gtk::Label title_;
  Gtk::ScrolledWindow scroller_;
  FixedWidthColumn form_{520};
  Gtk::Box preview_{Gtk::ORIENTATION_HORIZONTAL, 16};
  GardenIconCircle previewIcon_{48};
  Gtk::Label previewName_;
  std::vector<Gtk::Label*> sections_;
  Gtk::Entry name_;
  Gtk::Label nameError_;
  Gtk::Box colors_{Gtk::ORIENTATION_HORIZONTAL, 14};
  std::vector<GardenChoiceButton*> colorChoices_;
  Gtk::Grid icons_;
  std::vector<GardenChoiceButton*> iconChoices_;
  Gtk::Button save_;
  Gtk::Label saveLabel_;

  sigc::connection fitLater_;
  ConnectionSet connections_;
};

}  // namespace melliwax
