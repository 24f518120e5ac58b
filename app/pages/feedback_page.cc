/*
 * Collects feedback text, a contact address and the answer to a small sum, and hands the first two
 * to the feedback service. The constructor builds the sections from top to bottom, then
 * showTexts() fills in the translated strings and runs again on each language change. submit()
 * validates, sets the busy state and sends; the service's callback leads to finished(), which
 * reports the result and ends the busy state. The shared alive_ flag tells that callback whether
 * the page still exists.
 */
#include "pages/feedback_page.h"

#include <gdk/gdkkeysyms.h>

#include <iostream>

#include "l10n/app_localizations.h"
#include "pages/extras_stylesheet.h"
#include "services/auth_service.h"
#include "services/feedback_form.h"
#include "services/feedback_service.h"
#include "utils/error_text.h"
#include "utils/trimmed.h"
#include "widgets/app_icons.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

// Pixels per text line, used to size the description box.
constexpr int kLineHeight = 24;

// Counts Unicode characters, not bytes: "蜂蜜" gives 2, though it takes 6 bytes in UTF-8. The
// description limit and both counters use this measure.
int characters(const Glib::ustring& text) { return static_cast<int>(text.size()); }

}  // namespace

// The first sum comes from the stored challengeSource_, not from the parameter, which has been
// moved from by then. This relies on challengeSource_ being declared before challenge_. The email
// is set only after the build steps, and showTexts() needs both headings to exist.
FeedbackPage::FeedbackPage(FeedbackService& service, std::optional<std::string> email,
                           ChallengeSource newChallenge)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      service_(service),
      challengeSource_(std::move(newChallenge)),
      challenge_(challengeSource_()) {
  installExtrasStylesheet();
  get_style_context()->add_class("extras-page");
  pack_start(header_, false, false);
  form_.get_style_context()->add_class("extras-column");
  form_.set_halign(Gtk::ALIGN_CENTER);
  form_.set_spacing(8);
  buildDescription();
  buildEmail();
  buildChallenge();
  buildSubmit();
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(form_);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);

  if (email) email_.set_text(*email);
  showTexts();
  showCounters();
  show_all_children();
  connections_ += AppLocalizations::signalChanged().connect(sigc::mem_fun(*this, &FeedbackPage::showTexts));
}

// A submission may still be running; its callback holds its own copy of the pointer and reads this
// false after the page is gone.
FeedbackPage::~FeedbackPage() { *alive_ = false; }

// The order of calls matters: showTexts() addresses the headings by index, 0 for the description
// and 1 for the sum. The email label is a separate member and takes no index.
Gtk::Label& FeedbackPage::addHeading() {
  auto* label = Gtk::manage(new Gtk::Label());
  label->get_style_context()->add_class("label-large");
  label->get_style_context()->add_class("extras-heading");
  label->set_xalign(0);
  headings_.push_back(label);
  form_.pack_start(*label, false, false);
  return *label;
}

Gtk::Label& FeedbackPage::addError(Gtk::Label& label) {
  label.get_style_context()->add_class("body-small");
  label.get_style_context()->add_class("extras-error");
  label.set_xalign(0);
  label.set_line_wrap(true);
  // Keeps show_all_children() from revealing the empty label; showError() alone decides when it is
  // visible.
  label.set_no_show_all(true);
  return label;
}

void FeedbackPage::buildDescription() {
  addHeading();
  descriptionFrame_.get_style_context()->add_class("feedback-description");
  descriptionFrame_.pack_start(descriptionArea_, true, true);
  description_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  // Tab moves the focus on to the next field instead of typing a tab character.
  description_.set_accepts_tab(false);
  description_.set_input_hints(Gtk::INPUT_HINT_UPPERCASE_SENTENCES | Gtk::INPUT_HINT_SPELLCHECK);
  description_.get_style_context()->add_class("body-medium");
  descriptionScroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // Five lines high, growing with the text up to seven.
  descriptionScroller_.set_min_content_height(5 * kLineHeight);
  descriptionScroller_.set_max_content_height(7 * kLineHeight);
  // Makes the scroller follow the text's own height between 120 (5 * 24) and 168 (7 * 24) pixels;
  // without it the box would stay at the minimum. Longer text scrolls.
  descriptionScroller_.set_propagate_natural_height(true);
  descriptionScroller_.add(description_);
  descriptionArea_.add(descriptionScroller_);
  descriptionHint_.get_style_context()->add_class("body-medium");
  descriptionHint_.get_style_context()->add_class("extras-muted");
  descriptionHint_.set_halign(Gtk::ALIGN_START);
  descriptionHint_.set_valign(Gtk::ALIGN_START);
  descriptionHint_.set_line_wrap(true);
  // The hint's visibility belongs to showCounters(); otherwise show_all_children() would lay it
  // over existing text.
  descriptionHint_.set_no_show_all(true);
  descriptionArea_.add_overlay(descriptionHint_);
  // Lets clicks on the hint reach the text view beneath it, so the user can click there to start
  // typing.
  descriptionArea_.set_overlay_pass_through(descriptionHint_, true);
  description_.get_buffer()->signal_changed().connect([this] {
    auto buffer = description_.get_buffer();
    if (characters(buffer->get_text()) > static_cast<int>(FeedbackService::kDescriptionLimit)) {
      // Typed or pasted text beyond the limit is cut off, as the counter promises.
      buffer->erase(buffer->get_iter_at_offset(static_cast<int>(FeedbackService::kDescriptionLimit)),
                    buffer->end());
      // The erase above changes the buffer and so runs this handler again, now within the limit;
      // that nested run has already updated the counter.
      return;
    }
    showCounters();
  });
  form_.pack_start(descriptionFrame_, false, false);
  descriptionCounter_.get_style_context()->add_class("body-small");
  descriptionCounter_.get_style_context()->add_class("extras-counter");
  descriptionCounter_.set_xalign(1);
  auto* below = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  below->pack_start(addError(descriptionError_), true, true);
  below->pack_end(descriptionCounter_, false, false);
  form_.pack_start(*below, false, false);
}

void FeedbackPage::buildEmail() {
  emailLabel_.get_style_context()->add_class("label-large");
  emailLabel_.get_style_context()->add_class("extras-heading");
  emailLabel_.set_xalign(0);
  form_.pack_start(emailLabel_, false, false);
  email_.get_style_context()->add_class("body-medium");
  // The entry itself stops input at the limit, counted in characters like the counter, so no
  // trimming handler is needed here as it is for the description.
  email_.set_max_length(static_cast<int>(FeedbackService::kEmailLimit));
  email_.set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);
  email_.signal_changed().connect([this] { showCounters(); });
  // Enter moves on to the answer, and Enter there submits, so the form can be finished from the
  // keyboard.
  email_.signal_activate().connect([this] { answer_.grab_focus(); });
  form_.pack_start(email_, false, false);
  emailCounter_.get_style_context()->add_class("body-small");
  emailCounter_.get_style_context()->add_class("extras-counter");
  auto* below = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  below->pack_start(addError(emailError_), true, true);
  below->pack_end(emailCounter_, false, false);
  form_.pack_start(*below, false, false);
}

void FeedbackPage::buildChallenge() {
  addHeading();
  expression_.get_style_context()->add_class("title-large");
  expression_.get_style_context()->add_class("extras-challenge");
  challengeRow_.pack_start(expression_, false, false);
  refresh_.get_style_context()->add_class("image-button");
  refresh_.set_relief(Gtk::RELIEF_NONE);
  refresh_.add(*makeIcon(AppIcons::refresh, 22));
  // The busy test sits here and not in newChallenge(), because finished() calls that method while
  // the page is still busy.
  refresh_.signal_clicked().connect([this] {
    if (busy_) return;
    newChallenge();
  });
  challengeRow_.pack_start(refresh_, false, false);
  answer_.get_style_context()->add_class("body-medium");
  answer_.set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
  answer_.set_width_chars(8);
  answer_.signal_activate().connect([this] { submit(); });
  challengeRow_.pack_start(answer_, true, true);
  form_.pack_start(challengeRow_, false, false);
  form_.pack_start(addError(answerError_), false, false);
}

void FeedbackPage::buildSubmit() {
  submit_.get_style_context()->add_class("filled");
  submit_.set_margin_top(16);
  submitLabel_.get_style_context()->add_class("label-large");
  // The label and the progress ring share one stack inside the button; setBusy() switches between
  // them.
  submitContent_.add(submitLabel_, "label");
  progress_.set_halign(Gtk::ALIGN_CENTER);
  submitContent_.add(progress_, "busy");
  submit_.add(submitContent_);
  submit_.signal_clicked().connect([this] { submit(); });
  form_.pack_start(submit_, false, false);
}

void FeedbackPage::showTexts() {
  header_.setTitle(tr("Feedback", "意见与反馈"));
  headings_[0]->set_text(tr("Your feedback", "反馈内容"));
  headings_[1]->set_text(tr("Solve this to submit", "请完成计算后提交"));
  descriptionHint_.set_text(tr("Describe an issue or share a suggestion", "请描述你遇到的问题或建议"));
  setAccessibleName(description_, tr("Your feedback", "反馈内容"));
  emailLabel_.set_text(tr("Contact email", "联系邮箱"));
  email_.set_placeholder_text(tr("So we can reply to your feedback", "用于回复你的反馈"));
  setAccessibleName(email_, tr("Contact email", "联系邮箱"));
  // Shows the current sum again without drawing a new one, so a language change keeps the question
  // and the typed answer.
  expression_.set_text(challenge_.expression());
  const std::string another = tr("Get a new question", "换一道题");
  refresh_.set_tooltip_text(another);
  setAccessibleName(refresh_, another);
  answer_.set_placeholder_text(tr("Answer", "答案"));
  setAccessibleName(answer_, tr("Answer", "答案"));
  submitLabel_.set_text(tr("Submit feedback", "提交反馈"));
  setAccessibleName(submit_, tr("Submit feedback", "提交反馈"));
}

// Refreshes both counters and the hint together, whichever field changed. The hint stands in for a
// placeholder and shows only while the description has no characters at all; a single space hides
// it.
void FeedbackPage::showCounters() {
  const int described = characters(description_.get_buffer()->get_text());
  descriptionHint_.set_visible(described == 0);
  descriptionCounter_.set_text(std::to_string(described) + "/" +
                               std::to_string(FeedbackService::kDescriptionLimit));
  emailCounter_.set_text(std::to_string(characters(email_.get_text())) + "/" +
                         std::to_string(FeedbackService::kEmailLimit));
}

// Passing no error clears the message and the field's error look, so the same call both sets and
// resets a field. For the description the field is the frame around the text view, which is what
// the stylesheet outlines.
void FeedbackPage::showError(Gtk::Label& label, Gtk::Widget& field, const std::optional<std::string>& error) {
  label.set_text(error.value_or(""));
  label.set_visible(error.has_value());
  if (error) {
    field.get_style_context()->add_class("error");
  } else {
    field.get_style_context()->remove_class("error");
  }
}

void FeedbackPage::newChallenge() {
  // The old answer is cleared along with the sum it belonged to.
  challenge_ = challengeSource_();
  expression_.set_text(challenge_.expression());
  answer_.set_text("");
}

std::string FeedbackPage::descriptionText() const { return description_.get_buffer()->get_text().raw(); }

void FeedbackPage::setBusy(bool busy) {
  busy_ = busy;
  submit_.set_sensitive(!busy);
  refresh_.set_sensitive(!busy);
  // The cast gives both branches the common type Gtk::Widget; a ring and a label would not combine
  // in one conditional expression.
  submitContent_.set_visible_child(busy ? static_cast<Gtk::Widget&>(progress_) : submitLabel_);
}

void FeedbackPage::submit() {
  // Needed besides the disabled button, since Enter in the answer field calls submit() directly.
  if (busy_) return;
  const auto descriptionError = feedbackDescriptionError(descriptionText());
  const auto emailError = feedbackEmailError(email_.get_text());
  const auto answerError = feedbackAnswerError(answer_.get_text(), challenge_);
  // All three results are shown before the early return, so the user sees every problem at once
  // and messages from an earlier attempt disappear from corrected fields.
  showError(descriptionError_, descriptionFrame_, descriptionError);
  showError(emailError_, email_, emailError);
  showError(answerError_, answer_, answerError);
  if (descriptionError || emailError || answerError) return;
  setBusy(true);
  service_.submit(trimmed(descriptionText()), trimmed(email_.get_text()),
                  [this, alive = alive_](backend::Outcome<void> outcome) {
                    if (!outcome.ok())
                      std::cout << "Feedback submission failed: " << errorText(outcome.error()) << std::endl;
                    // Must come before any use of the page's members. A failure is logged above
                    // even when the user has already left.
                    if (!*alive) return;
                    finished(outcome.error());
                  });
}

// A null error means success. Then the description is emptied and a new sum drawn, while the email
// stays for further feedback. After a failure nothing is cleared, so the user can simply submit
// again.
void FeedbackPage::finished(std::exception_ptr error) {
  if (error) {
    showSnackbar(*this, {tr("Couldn't submit feedback. Check your connection and try again.",
                            "提交失败，请检查网络后重试")});
  } else {
    description_.get_buffer()->set_text("");
    newChallenge();
    showSnackbar(*this, {tr("Feedback submitted. Thank you!", "反馈已提交，感谢你的建议！")});
  }
  setBusy(false);
}

// Escape acts like the back arrow, but only if the base class did not handle the key. Other keys
// return false and travel on to the parent widgets.
bool FeedbackPage::on_key_press_event(GdkEventKey* event) {
  if (Gtk::Box::on_key_press_event(event)) return true;
  if (event->keyval != GDK_KEY_Escape) return false;
  Navigator::of(*this).pop();
  return true;
}

void showFeedbackPage(Gtk::Widget& context) {
  Navigator::of(context).push(
      std::make_unique<FeedbackPage>(FeedbackService::instance(), AuthService::instance().email()));
}

}  // namespace melliwax
