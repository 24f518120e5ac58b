#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/widget.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/flower.h"
#include "models/garden.h"
#include "pages/flower_title_bar.h"
#include "utils/clock.h"
#include "utils/observable.h"
#include "widgets/fixed_width_column.h"
#include "widgets/icon_drop_down.h"

namespace melliwax {

// The form for a new flower, or for an existing one when given, choosing among `gardens`
// (never empty). It writes nothing: Save pops it with the `Flower` built from the form; the
// back action pops it with no result.
class FlowerEditPage : public Gtk::Box {
 public:
  FlowerEditPage(std::vector<Garden> gardens, std::optional<Flower> flower = std::nullopt);
  // `clock` tells what today is.
  FlowerEditPage(std::vector<Garden> gardens, std::optional<Flower> flower, const Clock& clock);
  ~FlowerEditPage() override;

  static constexpr int kMaxEstimate = 7;

  // The form's state.
  const std::string& gardenId() const { return gardenId_; }
  const std::optional<std::chrono::year_month_day>& scheduledDate() const { return scheduledDate_; }
  int estimate() const { return estimate_; }
  std::chrono::year_month_day today() const;

  // The shown parts, for keyboard focus and tests.
  FlowerTitleBar& titleBar() { return bar_; }
  Gtk::Button& saveButton() { return save_; }
  Gtk::Entry& titleField() { return titleField_; }
  // Null when the page offers no choice of garden.
  IconDropDown* gardenDropDown() { return gardenDropDown_.get(); }
  Gtk::Button& dateRow() { return dateRow_; }
  const Gtk::Label& dateLabel() const { return dateLabel_; }
  IconDropDown& estimateDropDown() { return estimateDropDown_; }

  // Opens the sheet that plans the flower (the date row does the same).
  void pickDate();
  // Closes the page with the flower, unless the title is blank.
  void submit();

 protected:
  bool on_focus(Gtk::DirectionType direction) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void buildTitleField();
  void buildGardenSection();
  void buildDateRow();
  void buildEstimateRow();
  void buildGardenDropDown();
  void showTexts();
  void showDate();
  void pickCustomDate();
  Gtk::Label& caption(Gtk::Label& label);

  std::vector<Garden> gardens_;
  std::optional<Flower> flower_;
  const Clock& clock_;
  std::string gardenId_;
  std::optional<std::chrono::year_month_day> scheduledDate_;
  int estimate_ = 1;
  bool offersGarden_ = false;
  bool focusGiven_ = false;

  FlowerTitleBar bar_;
  Gtk::Button save_;
  Gtk::ScrolledWindow scroller_;
  FixedWidthColumn form_;
  Gtk::Label titleCaption_;
  Gtk::Entry titleField_;
  Gtk::Label gardenCaption_;
  Gtk::Box gardenHolder_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<IconDropDown> gardenDropDown_;
  Gtk::Label dateCaption_;
  Gtk::Button dateRow_;
  Gtk::Label dateLabel_;
  Gtk::Box estimateRow_{Gtk::ORIENTATION_HORIZONTAL, 16};
  Gtk::Label estimateLabel_;
  IconDropDown estimateDropDown_;
  Gtk::Label note_;

  // Sheet and picker answers may come after the page has gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ConnectionSet connections_;
};

// Pushes the flower edit page over the page that holds `context`; `done` gets the flower it
// closed with, or nothing when it was closed any other way.
void showFlowerEditPage(Gtk::Widget& context, std::vector<Garden> gardens, std::optional<Flower> flower,
                        std::function<void(std::optional<Flower>)> done);
// The same with the clock that tells the page what today is.
void showFlowerEditPage(Gtk::Widget& context, std::vector<Garden> gardens, std::optional<Flower> flower,
                        std::function<void(std::optional<Flower>)> done, const Clock& clock);

}  // namespace melliwax
