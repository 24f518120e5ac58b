// Shows every piece of the UI kit in one window. Options: --dark, --zh, and --show=NAME to
// open a sheet, dialog, snackbar, date picker, drop-down or a pushed page on start.
#include <gtkmm.h>

#include <chrono>
#include <cstring>
#include <string>

#include "l10n/app_localizations.h"
#include "theme/app_theme.h"
#include "theme/font_loader.h"
#include "theme/theme_state.h"
#include "widgets/app_icons.h"
#include "widgets/choice_chips.h"
#include "widgets/date_picker.h"
#include "widgets/icon_drop_down.h"
#include "widgets/modal_dialog.h"
#include "widgets/modal_sheet.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"
#include "widgets/progress_indicators.h"
#include "widgets/qr_code.h"
#include "widgets/reorderable_list.h"
#include "widgets/swipe_action_row.h"
#include "widgets/switch_row.h"
#include "widgets/value_slider.h"

namespace melliwax {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// Makes a label with one typography class. It is managed, so the container it is packed into owns
// it; xalign 0 keeps the text at the left when the label is wider than its text.
Gtk::Label* text(const std::string& value, const char* typeClass) {
  auto* label = Gtk::manage(new Gtk::Label(value));
  label->set_xalign(0);
  label->get_style_context()->add_class(typeClass);
  return label;
}

// Returns a box that already holds its title; callers pack their samples below it and then place
// the card in a column.
Gtk::Box* card(const std::string& title) {
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  box->get_style_context()->add_class("card");
  box->set_margin_bottom(16);
  box->pack_start(*text(title, "title-large"), false, false);
  return box;
}

// Builds one flower line. With a non-null handle pointer it also adds a drag handle and stores it
// there, so the caller can pass it to the list; with null the row has no handle.
Gtk::Widget* flowerRow(const std::string& title, Gtk::Widget** handle) {
  auto* row = Gtk::manage(new Gtk::EventBox());
  row->get_style_context()->add_class("gallery-row");
  auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  line->pack_start(*makeIcon(AppIcons::localFloristOutlined, 22, 0xFF4CAF50), false, false);
  line->pack_start(*text(title, "body-large"), true, true);
  if (handle != nullptr) {
    *handle = &makeDragHandle(tr("Reorder", "排序"));
    // Packed from the end, the handle sits at the far edge while the title takes the space
    // between.
    line->pack_end(**handle, false, false);
  }
  row->add(*line);
  return row;
}

// The scrolling content of the window, built whole in the constructor. Widgets that main operates
// later are kept in the public pointers at the end; the others are reachable through their
// containers alone.
class Gallery : public Gtk::ScrolledWindow {
 public:
  Gallery() {
    // Without horizontal scrolling the content's width must fit the window, so only the height can
    // overflow.
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* columns = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
    columns->set_margin_start(24);
    columns->set_margin_end(24);
    columns->set_margin_top(24);
    auto* left = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* right = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    columns->pack_start(*left, true, true);
    columns->pack_start(*right, true, true);
    // Equal widths keep the long garden name in the left column from squeezing the right one.
    columns->set_homogeneous(true);
    add(*columns);

    auto* type = card(tr("Honey & wax", "蜂蜜与蜂蜡"));
    type->pack_start(*text(tr("Melliwax", "蜜蜡"), "display-large"), false, false);
    type->pack_start(*text(tr("Drops of honey today", "今日蜂蜜"), "headline-medium"), false, false);
    type->pack_start(
        *text(tr("Every focus brings one drop home.", "每一次专注都带回一滴蜂蜜。"), "body-medium"), false,
        false);
    auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    // The first entry fixes the element type as a pair; the braced entries after it convert to
    // that type.
    for (auto [label, style] : {std::pair{tr("Start", "开始"), "filled"},
                                {tr("Tonal", "色调"), "tonal"},
                                {tr("Outlined", "描边"), "outlined"},
                                {tr("Text", "文字"), "text-button"}}) {
      auto* button = Gtk::manage(new Gtk::Button(label));
      button->get_style_context()->add_class(style);
      buttons->pack_start(*button, false, false);
    }
    type->pack_start(*buttons, false, false);
    left->pack_start(*type, false, false);

    auto* inputs = card(tr("Settings", "设置"));
    inputs->pack_start(*text(tr("Garden", "花园"), "label-large"), false, false);
    auto* gardens = Gtk::manage(new IconDropDown(
        tr("Garden", "花园"), {{"g1", tr("My Garden", "万花园"), AppIcons::yard, 0xFF4CAF50},
                               {"g2", tr("Reading", "阅读"), AppIcons::menuBookOutlined, 0xFF2196F3},
                               {"g3",
                                tr("A garden with a very long name that ends in an ellipsis",
                                   "一个名字很长很长很长很长很长很长很长的花园"),
                                AppIcons::code, 0xFFFF9800}}));
    gardens->select("g2");
    dropDown_ = gardens;
    inputs->pack_start(*gardens, false, false);
    auto* sliderLabel = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    sliderLabel->pack_start(*text(tr("Work interval duration", "专注时长"), "body-large"), true, true);
    // This text is set by hand to agree with the slider's starting 25; after that the change
    // handler below keeps the two together.
    auto* value = text(tr("25 min", "25 分钟"), "label-large");
    value->get_style_context()->add_class("gallery-accent");
    sliderLabel->pack_end(*value, false, false);
    inputs->pack_start(*sliderLabel, false, false);
    // The range is 1 to 60 minutes, starting at 25. The function turns a position into text, and
    // the change handler uses the same wording for the label above.
    auto* slider = Gtk::manage(new ValueSlider(1, 60, 25, [](int minutes) {
      return std::to_string(minutes) + (AppLocalizations::isChinese() ? " 分钟" : " min");
    }));
    // The label pointer is captured by value, because the local variable is gone when the slider
    // moves. Both widgets sit in the same card.
    slider->signalChanged().connect([value](int minutes) {
      value->set_text(std::to_string(minutes) + (AppLocalizations::isChinese() ? " 分钟" : " min"));
    });
    slider_ = slider;
    inputs->pack_start(*slider, false, false);
    // Two switches show both forms of the row: this one with a title alone, the next with a second
    // line of text.
    auto* autoBreak = Gtk::manage(new SwitchRow(tr("Auto start break", "自动开启休息")));
    autoBreak->setActive(true);
    inputs->pack_start(*autoBreak, false, false);
    inputs->pack_start(
        *Gtk::manage(new SwitchRow(tr("White noise", "白噪音"), tr("Plays while you focus", "专注时播放"))),
        false, false);
    auto* chips = Gtk::manage(new ChoiceChips({{tr("Bell", "铃声"), AppIcons::notifications},
                                               {tr("Chime", "风铃"), AppIcons::musicNote},
                                               {tr("Digital", "电子"), AppIcons::alarm}}));
    chips->select(1);
    inputs->pack_start(*chips, false, false);
    left->pack_start(*inputs, false, false);

    auto* lists = card(tr("Flowers", "花朵"));
    auto* list = Gtk::manage(new ReorderableList());
    for (const std::string& title : {tr("Read a chapter", "读一章书"), tr("Write the report", "写报告"),
                                     tr("Practise piano", "练钢琴")}) {
      // flowerRow fills this in, so the row must be built before append receives the handle. The
      // handle lies inside the row, which is itself wrapped in the swipe row.
      Gtk::Widget* handle = nullptr;
      Gtk::Widget* row = flowerRow(title, &handle);
      list->append(
          *Gtk::manage(new SwipeActionRow(*row, {tr("Delete", "删除"), AppIcons::deleteOutline, [] {}})),
          handle);
    }
    lists->pack_start(*list, false, false);
    // This row stands outside the reorderable list and has no handle. It is kept in a member so
    // that main can open it and show the action behind it.
    Gtk::Widget* swiped = flowerRow(tr("Swiped open", "已滑开"), nullptr);
    swipedRow_ =
        Gtk::manage(new SwipeActionRow(*swiped, {tr("Delete", "删除"), AppIcons::deleteOutline, [] {}}));
    lists->pack_start(*swipedRow_, false, false);
    right->pack_start(*lists, false, false);

    auto* progress = card(tr("Progress", "进度"));
    auto* rings = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 24));
    auto* ring = Gtk::manage(new ProgressRing(56, 6));
    ring->setValue(0.62);
    rings->pack_start(*ring, false, false);
    // No value is set on this second ring, so it shows the state a ring starts in, next to one set
    // to 62 percent.
    rings->pack_start(*Gtk::manage(new ProgressRing(40, 4)), false, false);
    // The colour is read once, while the gallery is being built, which is why main applies the
    // theme before creating it.
    auto* qr = Gtk::manage(new QrCodeView("https://melliwax.example", 96, activeColorScheme().onSurface));
    qr->get_style_context()->add_class("gallery-qr");
    rings->pack_end(*qr, false, false);
    progress->pack_start(*rings, false, false);
    progress->pack_start(*text(tr("3 / 8 drops", "3 / 8 滴"), "body-small"), false, false);
    auto* bar = Gtk::manage(new LinearProgress());
    // The floating-point 3.0 matters: 3 / 8 in integers would be 0, while this gives 0.375, in
    // step with the label above.
    bar->setValue(3.0 / 8);
    progress->pack_start(*bar, false, false);
    auto* done = Gtk::manage(new LinearProgress());
    // A full bar in its own colour, the same green as the flower icons, to compare with the
    // default one above.
    done->setValue(1.0);
    done->setColor(0xFF4CAF50);
    progress->pack_start(*done, false, false);
    right->pack_start(*progress, false, false);
    show_all_children();
  }

  // These point to managed widgets inside the gallery, so they own nothing and are valid only as
  // long as it lives.
  IconDropDown* dropDown_ = nullptr;
  ValueSlider* slider_ = nullptr;
  SwipeActionRow* swipedRow_ = nullptr;
};

// Builds a sample list of dates and hands it to the sheet. The rows have no click handlers of
// their own, since this is for looking at the layout.
void openSheet(Gtk::Widget& context) {
  auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  column->pack_start(*text(tr("Scheduled for", "计划日期"), "title-large"), false, false);
  for (auto [title, sub] :
       {std::pair{tr("Today", "今天"), std::string("2025/3/8")},
        {tr("Tomorrow", "明天"), std::string("2025/3/9")},
        {tr("Scheduled (no date)", "计划（无日期）"), std::string()},
        {tr("Custom...", "自定义..."), tr("Pick a date using the calendar", "使用日历挑选日期")}}) {
    auto* row = Gtk::manage(new Gtk::Button());
    row->get_style_context()->add_class("text-button");
    auto* lines = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    lines->pack_start(*text(title, "body-large"), false, false);
    // An entry without a second text gets a single line, as the one without a date does, instead
    // of an empty label taking up height.
    if (!sub.empty()) lines->pack_start(*text(sub, "body-small"), false, false);
    row->add(*lines);
    column->pack_start(*row, false, false);
  }
  // Ownership of the column moves to the sheet here, so all rows must be packed before this call.
  showModalSheet(context, std::move(column), {});
}

// Shows one plain and one destructive action side by side. Nothing is deleted, as no code here
// acts on the answer.
void openDialog(Gtk::Widget& context) {
  AlertDialogSpec spec;
  spec.title = tr("Delete Flower?", "删除花朵？");
  spec.message = tr("Delete \"Read a chapter\"? This cannot be undone.", "删除“读一章书”？此操作无法撤销。");
  spec.actions = {{tr("Cancel", "取消"), false, DialogActionStyle::text},
                  {tr("Delete", "删除"), true, DialogActionStyle::destructive}};
  showAlertDialog(context, std::move(spec), {});
}

void openPage(Navigator& navigator) {
  auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  page->set_valign(Gtk::ALIGN_CENTER);
  page->pack_start(*text(tr("Focus", "专注"), "display-large"), false, false);
  // The label would otherwise fill the page's width with its text at the left, as text() aligns
  // it. The front child is the label just packed.
  page->get_children().front()->set_halign(Gtk::ALIGN_CENTER);
  navigator.push(std::move(page), {}, PageTransition::rise());
}

}  // namespace
}  // namespace melliwax

// Reads the options, then builds the window when the application is activated, and opens the
// requested item shortly after it is shown. The language is chosen before any text is made,
// because the widgets take their strings while being built.
int main(int argc, char** argv) {
  using namespace melliwax;
  bool dark = false;
  std::string show;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dark") == 0) dark = true;
    if (std::strcmp(argv[i], "--zh") == 0) AppLocalizations::setActive(AppLanguage::chinese);
    // The prefix is 7 characters long, so --show=page leaves page. Unknown arguments are ignored,
    // and the last --show counts.
    if (std::strncmp(argv[i], "--show=", 7) == 0) show = argv[i] + 7;
  }
  // Non-unique means that each start opens its own window instead of activating a gallery already
  // running, so light and dark can be compared side by side.
  auto app = Gtk::Application::create("org.melliwax.KitGallery", Gio::APPLICATION_NON_UNIQUE);
  Gtk::Main::init_gtkmm_internals();
  loadAppFonts();
  // These live outside the activate handler because it captures them by reference, and the delayed
  // callback uses them after the handler has returned.
  Gtk::Window* window = nullptr;
  Gallery* gallery = nullptr;
  std::unique_ptr<Navigator> navigator;
  std::unique_ptr<OverlayHost> host;
  app->signal_activate().connect([&] {
    AppTheme::apply(dark);
    // The rows of the demo list are cards of their own, opaque over the swipe action.
    auto rowStyle = Gtk::CssProvider::create();
    rowStyle->load_from_data(
        ".gallery-row { background-color: @surface_container_low; border-radius: 16px; padding: 10px 12px; }"
        ".gallery-accent { color: @primary; }");
    // One step above the application priority lets these rules win over style providers added at
    // that priority.
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), rowStyle,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    window = new Gtk::Window();
    window->set_title("melliwax kit gallery");
    window->set_default_size(980, 860);
    gallery = Gtk::manage(new Gallery());
    // The layers nest from the inside out: the navigator wraps the gallery, the overlay host wraps
    // the navigator, and the window holds the host.
    navigator = std::make_unique<Navigator>(*gallery);
    host = std::make_unique<OverlayHost>(*navigator);
    window->add(*host);
    app->add_window(*window);
    window->show_all();
    // The 300 ms give the window time to be mapped and laid out before something opens over it.
    Glib::signal_timeout().connect_once(
        [&] {
          if (show == "sheet") openSheet(*gallery);
          if (show == "dialog") openDialog(*gallery);
          if (show == "snackbar") {
            // A full minute keeps the snackbar in view long enough to be looked at; its retry
            // action does nothing.
            showSnackbar(
                *gallery,
                {tr("Unable to open the website. Please try again later.", "无法打开官网，请稍后重试"),
                 std::chrono::seconds(60), SnackbarAction{tr("Retry", "重试"), [] {}}, false});
          }
          if (show == "datepicker") {
            using namespace std::chrono;
            // Fixed dates rather than today's keep the arguments the same on any day, and 8 March
            // 2025 agrees with the sheet's sample for today.
            showDatePicker(*gallery, 2025y / March / 12d, 2025y / March / 8d, 2026y / December / 31d,
                           2025y / March / 8d, {});
          }
          if (show == "dropdown") gallery->dropDown_->clicked();
          if (show == "slider") gallery->slider_->grab_focus();
          if (show == "page") openPage(*navigator);
          // This row opens whatever --show says, so the revealed action can be seen in every
          // start.
          gallery->swipedRow_->open();
        },
        300);
  });
  // Only the program's name is passed on, because GApplication would reject --dark, --zh and
  // --show as unknown options.
  const int status = app->run(1, argv);
  // The window is not managed, so it is deleted by hand; if activation never happened the pointer
  // is null and this does nothing. The host and the navigator are freed afterwards by their
  // unique_ptrs, the host first.
  delete window;
  return status;
}
