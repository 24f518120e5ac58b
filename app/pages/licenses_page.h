#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <optional>
#include <string>

#include "pages/extras_page_header.h"
#include "widgets/fixed_width_column.h"

namespace melliwax {

// One library built into the program and the licence it comes under.
struct LibraryLicense {
  const char* library;
  const char* license;
};

// Every library and typeface the program is built with, in the order the page lists them.
const std::vector<LibraryLicense>& libraryLicenses();

// The licences of the libraries in the program, headed with the product and its version.
class LicensesPage : public Gtk::Box {
 public:
  explicit LicensesPage(std::optional<std::string> version);

  ExtrasPageHeader& header() { return header_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  ExtrasPageHeader header_;
  Gtk::ScrolledWindow scroller_;
  FixedWidthColumn column_{520};
};

void showLicensesPage(Gtk::Widget& context, std::optional<std::string> version);

}  // namespace melliwax
