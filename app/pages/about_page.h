#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string>

#include "pages/extras_page_header.h"
#include "utils/observable.h"
#include "widgets/bee_avatar.h"
#include "widgets/fixed_width_column.h"

namespace melliwax {

// Introduces the product: the running version, and links to the website, its privacy policy
// and terms of use, and to the licences of the libraries built into the program.
class AboutPage : public Gtk::Box {
 public:
  // Gives the running version; a throw leaves the version line hidden.
  using VersionSource = std::function<std::string()>;

  AboutPage(std::string websiteUrl, VersionSource version);

  // The shown parts, for keyboard focus and tests.
  ExtrasPageHeader& header() { return header_; }
  const Gtk::Label& versionLabel() const { return version_; }
  Gtk::Button& websiteButton() { return website_; }
  Gtk::Button& privacyButton() { return privacy_; }
  Gtk::Button& termsButton() { return terms_; }
  Gtk::Button& licensesButton() { return licenses_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void buildLinks();
  void showTexts();

  std::string websiteUrl_;
  std::optional<std::string> runningVersion_;

  ExtrasPageHeader header_;
  Gtk::ScrolledWindow scroller_;
  FixedWidthColumn column_{420};
  BeeAvatar avatar_{96};
  Gtk::Label name_;
  Gtk::Label version_;
  Gtk::Label description_;
  Gtk::Button website_;
  Gtk::Label websiteLabel_;
  Gtk::Box links_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Button privacy_;
  Gtk::Button terms_;
  Gtk::Button licenses_;
  Gtk::Label rights_;
  ConnectionSet connections_;
};

// Pushes the about page over the page holding `context`.
void showAboutPage(Gtk::Widget& context);

}  // namespace melliwax
