/*
 * Asks in a modal sheet which garden and flower a session belongs to, and closes with one
 * HarvestAssignment. The rows are a picture of gardenId_ and flowerId_: showRows() throws them
 * away and builds them again, so it has to follow a change to either field. The unlink row and the
 * flower rows close the sheet at once with their answer. The add row first opens the flower
 * editor, stores what comes back and then closes with the stored flower.
 */
#include "pages/harvest_assignment_sheet.h"

#include "l10n/app_localizations.h"
#include "pages/flower_edit_page.h"
#include "pages/garden_detail_stylesheet.h"
#include "pages/garden_drop_down.h"
#include "utils/unawaited.h"
#include "widgets/app_icons.h"
#include "widgets/modal_sheet.h"
#include "widgets/widget_tree.h"

namespace melliwax {

HarvestAssignmentServices HarvestAssignmentServices::shared() {
  // The repository and analytics members are references, so a copy of this struct still reaches
  // the same two instances.
  return {GardenRepository::instance(), AnalyticsService::instance(),
          [](Gtk::Widget& context, std::vector<Garden> gardens, std::optional<Flower> flower,
             std::function<void(std::optional<Flower>)> done) {
            showFlowerEditPage(context, std::move(gardens), std::move(flower), std::move(done));
          }};
}

void showHarvestAssignmentSheet(Gtk::Widget& context, std::vector<Flower> flowers,
                                std::vector<Garden> gardens, std::optional<std::string> flowerId,
                                std::optional<std::string> gardenId,
                                std::function<void(std::optional<HarvestAssignment>)> done) {
  showHarvestAssignmentSheet(context, std::move(flowers), std::move(gardens), std::move(flowerId),
                             std::move(gardenId), std::move(done), HarvestAssignmentServices::shared());
}

void showHarvestAssignmentSheet(Gtk::Widget& context, std::vector<Flower> flowers,
                                std::vector<Garden> gardens, std::optional<std::string> flowerId,
                                std::optional<std::string> gardenId,
                                std::function<void(std::optional<HarvestAssignment>)> done,
                                HarvestAssignmentServices services) {
  // The type named in resultOf is the one the rows hand to closeModal, so the two have to change
  // together.
  showModalSheet(
      context,
      std::make_unique<HarvestAssignmentSheet>(std::move(flowers), std::move(gardens), std::move(flowerId),
                                               std::move(gardenId), std::move(services)),
      resultOf<HarvestAssignment>(std::move(done)),
      SheetOptions{.dragHandle = true, .scrollControlled = true});
}

HarvestAssignmentSheet::HarvestAssignmentSheet(std::vector<Flower> flowers, std::vector<Garden> gardens,
                                               std::optional<std::string> flowerId,
                                               std::optional<std::string> gardenId,
                                               HarvestAssignmentServices services)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      flowers_(std::move(flowers)),
      gardens_(std::move(gardens)),
      flowerId_(std::move(flowerId)),
      services_(std::move(services)) {
  installGardenDetailStylesheet();
  get_style_context()->add_class("harvest-sheet");
  // A given garden is taken as it is, even if it is not in the list. Without one the first garden
  // is used, and with no gardens gardenId_ stays empty. The list is read from the member because
  // the parameter has been moved from.
  if (gardenId) {
    gardenId_ = *gardenId;
  } else if (!gardens_.empty()) {
    gardenId_ = gardens_.front().id.value_or("");
  }

  auto* title = Gtk::manage(new Gtk::Label(tr("Link Flower", "关联花朵")));
  title->set_xalign(0);
  title->get_style_context()->add_class("harvest-sheet-title");
  pack_start(*title, false, false);

  gardenDropDown_ = Gtk::manage(new IconDropDown(tr("Garden", "花园"), gardenDropDownEntries(gardens_)));
  // Selecting before the handler is connected keeps this first selection from running
  // chooseGarden().
  gardenDropDown_->select(gardenId_);
  gardenDropDown_->signalChosen().connect(sigc::mem_fun(*this, &HarvestAssignmentSheet::chooseGarden));
  pack_start(*gardenDropDown_, false, false);

  pack_start(rows_, false, false);
  showRows();
  show_all_children();
}

HarvestAssignmentSheet::~HarvestAssignmentSheet() { *alive_ = false; }

// The flower is dropped even when the same garden is chosen again, so the first row then reads "No
// Flower" instead of "Unlink".
void HarvestAssignmentSheet::chooseGarden(const std::string& id) {
  gardenId_ = id;
  flowerId_.reset();
  gardenDropDown_->select(id);
  showRows();
}

// Appends the row to rows_, so the order of calls is the order on screen. The button belongs to
// rows_, and the returned reference holds only until the next showRows(). A null style adds no
// extra class.
Gtk::Button& HarvestAssignmentSheet::makeRow(char32_t icon, const std::string& text, const char* style) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("harvest-sheet-row");
  if (style != nullptr) button->get_style_context()->add_class(style);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 14));
  auto* glyph = makeIcon(icon, 22);
  // The string_view makes this compare the characters; comparing the bare pointers would compare
  // addresses.
  if (style != nullptr && std::string_view(style) == "flower")
    glyph->get_style_context()->add_class("harvest-sheet-flower-icon");
  row->pack_start(*glyph, false, false);
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_xalign(0);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_single_line_mode(true);
  row->pack_start(*label, true, true);
  button->add(*row);
  setAccessibleName(*button, text);
  rows_.pack_start(*button, false, false);
  return *button;
}

void HarvestAssignmentSheet::showRows() {
  // get_children() returns a list of its own, so removing rows does not disturb the loop. The
  // managed rows go away with their removal, which is why the pointers to them are reset or
  // reassigned below.
  for (Gtk::Widget* child : rows_.get_children()) rows_.remove(*child);
  flowerRows_.clear();
  emptyText_ = nullptr;

  unlinkRow_ = &makeRow(AppIcons::linkOff,
                        flowerId_ ? tr("Unlink", "取消关联") : tr("No Flower", "不关联花朵"), "unlink");
  unlinkRow_->signal_clicked().connect([this] {
    // Unlinking still reports the chosen garden; only the flower is left out.
    closeModal(*this, HarvestAssignment{gardenId_, std::nullopt});
  });

  for (const Flower& flower : flowers_) {
    if (flower.gardenId != gardenId_) continue;
    Gtk::Button& row = makeRow(AppIcons::localFlorist, flower.title, "flower");
    // Two empty optionals compare equal, so without the first test a flower that has no id would
    // be highlighted whenever no flower is chosen.
    if (flower.id && flower.id == flowerId_) row.get_style_context()->add_class("selected");
    row.set_tooltip_text(flower.title);
    // The id is copied into the handler, while gardenId_ is read on the click. They agree because
    // a change of garden rebuilds the rows.
    row.signal_clicked().connect([this, id = flower.id] {
      closeModal(*this, HarvestAssignment{gardenId_, id});
    });
    flowerRows_.push_back(&row);
  }
  // This looks at the chosen garden only: the text also appears when other gardens have flowers.
  if (flowerRows_.empty()) {
    emptyText_ = Gtk::manage(
        new Gtk::Label(tr("No flowers yet. Plant your first flower!", "还没有花朵。种下你的第一朵花吧！")));
    emptyText_->set_xalign(0);
    emptyText_->set_line_wrap(true);
    emptyText_->get_style_context()->add_class("harvest-sheet-empty");
    rows_.pack_start(*emptyText_, false, false);
  }

  addFlowerRow_ = &makeRow(AppIcons::add, tr("Add Flower", "添加花朵"), "add");
  addFlowerRow_->signal_clicked().connect(sigc::mem_fun(*this, &HarvestAssignmentSheet::createFlower));
  rows_.show_all_children();
}

void HarvestAssignmentSheet::createFlower() {
  // The chosen garden first, so the edit page starts on it.
  std::vector<Garden> gardens;
  // Two passes move the chosen garden to the front and keep the rest in order: a, b, c with b
  // chosen becomes b, a, c. A garden without an id never equals gardenId_, not even an empty one,
  // so it falls in the second pass and none is lost or doubled.
  for (const Garden& garden : gardens_) {
    if (garden.id == gardenId_) gardens.push_back(garden);
  }
  for (const Garden& garden : gardens_) {
    if (garden.id != gardenId_) gardens.push_back(garden);
  }
  // Only a weak pointer goes into the callback. A shared copy would keep the flag alive, and
  // expired() would never report that the sheet has gone.
  std::weak_ptr<bool> alive = alive_;
  services_.editFlower(*this, std::move(gardens), std::nullopt,
                       [this, alive, services = services_](std::optional<Flower> flower) {
                         if (!flower) return;
                         unawaited([&] {
                           const Flower stored = services.gardens.insertFlower(*flower);
                           services.analytics.logFlowerCreated(stored.estimatedPomodoros > 1,
                                                               "harvest_assign");
                           // By now the flower is stored and logged, whether or not the sheet
                           // still exists; only closing it depends on that. The answer uses the
                           // stored flower, whose id comes from the repository.
                           if (alive.expired()) return;
                           closeModal(*this, HarvestAssignment{stored.gardenId, stored.id});
                         });
                       });
}

}  // namespace melliwax
