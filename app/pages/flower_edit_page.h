#pragma once

#include <gtkmm/box.h>
#include <gtkmm/widget.h>

#include <functional>
#include <optional>
#include <vector>

#include "models/flower.h"
#include "models/garden.h"

namespace melliwax {

// The form for a new flower, or for an existing one when given, choosing among `gardens`
// (never empty). It writes nothing: Save pops it with the `Flower` built from the form; the
// back action pops it with no result.
class FlowerEditPage : public Gtk::Box {
 public:
  FlowerEditPage(std::vector<Garden> gardens, std::optional<Flower> flower = std::nullopt);
  ~FlowerEditPage() override;
};

// Pushes the flower edit page over the page that holds `context`; `done` gets the flower it
// closed with, or nothing when it was closed any other way.
void showFlowerEditPage(Gtk::Widget& context, std::vector<Garden> gardens, std::optional<Flower> flower,
                        std::function<void(std::optional<Flower>)> done);

}  // namespace melliwax
