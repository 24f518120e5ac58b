#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/textview.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pages/extras_page_header.h"
#include "services/feedback_challenge.h"
#include "utils/observable.h"
#include "widgets/fixed_width_column.h"
#include "widgets/progress_indicators.h"

namespace melliwax {

class FeedbackService;

// The feedback form: a description, a contact address and a small sum to solve. Fields are
// checked only on submit, all three at once; sending happens off the main thread and ends in a
// short message either way. A failed submission keeps everything typed and the sum.
class FeedbackPage : public Gtk::Box {
 public:
  using ChallengeSource = std::function<FeedbackChallenge()>;

  // `email` pre-fills the contact address (the signed-in account's).
  FeedbackPage(
      FeedbackService& service, std::optional<std::string> email,
      ChallengeSource newChallenge = [] { return FeedbackChallenge::generate(); });
  ~FeedbackPage() override;

  void submit();
  bool busy() const { return busy_; }
  const FeedbackChallenge& challenge() const { return challenge_; }

  // The shown parts, for keyboard focus and tests.
  ExtrasPageHeader& header() { return header_; }
  Gtk::TextView& descriptionField() { return description_; }
  Gtk::Entry& emailField() { return email_; }
  Gtk::Entry& answerField() { return answer_; }
  Gtk::Button& refreshButton() { return refresh_; }
  Gtk::Button& submitButton() { return submit_; }
  const Gtk::Label& descriptionHint() const { return descriptionHint_; }
  const Gtk::Label& descriptionCounter() const { return descriptionCounter_; }
  const Gtk::Label& emailCounter() const { return emailCounter_; }
  const Gtk::Label& descriptionError() const { return descriptionError_; }
  const Gtk::Label& emailError() const { return emailError_; }
  const Gtk::Label& answerError() const { return answerError_; }
  const Gtk::Label& expression() const { return expression_; }
  const ProgressRing& progress() const { return progress_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void buildDescription();
  void buildEmail();
  void buildChallenge();
  void buildSubmit();
  Gtk::Label& addHeading();
  Gtk::Label& addError(Gtk::Label& label);
  void showTexts();
  void showCounters();
  void showError(Gtk::Label& label, Gtk::Widget& field, const std::optional<std::string>& error);
  void newChallenge();
  void setBusy(bool busy);
  std::string descriptionText() const;
  void finished(std::exception_ptr error);

  FeedbackService& service_;
  ChallengeSource challengeSource_;
  FeedbackChallenge challenge_;
  bool busy_ = false;

  ExtrasPageHeader header_;
  Gtk::ScrolledWindow scroller_;
  FixedWidthColumn form_{520};
  std::vector<Gtk::Label*> headings_;
  Gtk::Box descriptionFrame_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Overlay descriptionArea_;
  Gtk::ScrolledWindow descriptionScroller_;
  Gtk::TextView description_;
  Gtk::Label descriptionHint_;
  Gtk::Label descriptionCounter_;
  Gtk::Label descriptionError_;
  Gtk::Label emailLabel_;
  Gtk::Entry email_;
  Gtk::Label emailCounter_;
  Gtk::Label emailError_;
  Gtk::Box challengeRow_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Label expression_;
  Gtk::Button refresh_;
  Gtk::Entry answer_;
  Gtk::Label answerError_;
  Gtk::Button submit_;
  Gtk::Stack submitContent_;
  Gtk::Label submitLabel_;
  ProgressRing progress_{20, 2.5};

  ConnectionSet connections_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Pushes the feedback page over the page holding `context`, the contact address pre-filled
// with the signed-in account's.
void showFeedbackPage(Gtk::Widget& context);

}  // namespace melliwax
