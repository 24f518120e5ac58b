#pragma once

#include <vector>

#include "models/garden.h"
#include "widgets/icon_drop_down.h"

namespace melliwax {

// The entries of a garden drop-down: each garden's icon in its colour and its display name, in
// the given order, identified by the garden's id.
std::vector<DropDownEntry> gardenDropDownEntries(const std::vector<Garden>& gardens);

}  // namespace melliwax
