#pragma once

#include <optional>
#include <string>

#include "services/feedback_challenge.h"

namespace melliwax {

// What the feedback form says under a field when the user submits, in the active language;
// none when the field is valid. Each takes the field's text as typed.
std::optional<std::string> feedbackDescriptionError(const std::string& description);
std::optional<std::string> feedbackEmailError(const std::string& email);
std::optional<std::string> feedbackAnswerError(const std::string& answer, const FeedbackChallenge& challenge);

}  // namespace melliwax
