#pragma once

#include <gtkmm/box.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/weekly_report.h"
#include "widgets/qr_code.h"
#include "widgets/svg_picture.h"

namespace melliwax {

// The week's figures as a card to save as a picture: 340 units wide on a diagonal honey
// gradient with dark brown text. It shows the brand, the week's range, the drops, the focus
// time, chips for the streak and the days with a harvest, the garden visited most, and a QR
// code of the website with its host name.
class WeeklyReportCard : public Gtk::Box {
 public:
  static constexpr int kWidth = 340;
  static constexpr int kQrSide = 56;
  static constexpr std::uint32_t kInk = 0xFF453700;

  WeeklyReportCard(const WeeklyReport& report, std::int64_t streak, std::optional<std::string> topGardenName,
                   std::string websiteUrl);

  const Gtk::Label& weekRange() const { return range_; }
  const Gtk::Label& drops() const { return drops_; }
  const Gtk::Label& duration() const { return duration_; }
  // The chips' texts, in order.
  std::vector<std::string> chips() const;
  // The "Most time in" line; empty when it is left out.
  std::string topGardenLine() const;
  // The host name under the QR code; empty when the card has no QR code.
  std::string hostLine() const;
  const QrCodeView* qrCode() const { return qr_.get(); }

  // The host part of an address: without the scheme and any trailing slash.
  static std::string hostOf(const std::string& url);

 private:
  void addChip(const std::string& text);

  Gtk::Box brand_{Gtk::ORIENTATION_HORIZONTAL, 10};
  SvgPictureView bee_{"icons/logo.svg", 34, 34};
  Gtk::Label brandName_{"melliwax"};
  Gtk::Label title_;
  Gtk::Label range_;
  Gtk::Box dropsRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label drops_;
  Gtk::Label dropsUnit_;
  Gtk::Label duration_;
  Gtk::FlowBox chips_;
  std::vector<std::unique_ptr<Gtk::Label>> chipLabels_;
  std::optional<Gtk::Label> topGarden_;
  Gtk::Box footer_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Box qrTile_;
  std::unique_ptr<QrCodeView> qr_;
  Gtk::Box footerTexts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label scan_;
  Gtk::Label host_;
};

}  // namespace melliwax
