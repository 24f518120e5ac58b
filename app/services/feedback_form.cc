/*
 * Checks the form's fields separately on trimmed text, returning a message in the active language
 * or nothing.
 */
#include "services/feedback_form.h"

#include <glib.h>

#include <regex>

#include "l10n/app_localizations.h"
#include "utils/trimmed.h"

namespace melliwax {

std::optional<std::string> feedbackDescriptionError(const std::string& description) {
  if (trimmed(description).empty()) return tr("Please enter your feedback", "请输入反馈内容");
  return std::nullopt;
}

std::optional<std::string> feedbackEmailError(const std::string& email) {
  static const std::regex pattern(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)");
  const std::string address = trimmed(email);
  if (address.empty()) return tr("Please enter your email", "请输入邮箱");
  // Counts UTF-8 characters, not bytes, so an accented letter counts once; 254 is the longest
  // accepted, and longer text never reaches the regex.
  const glong characters = g_utf8_strlen(address.data(), static_cast<gssize>(address.size()));
  if (characters >= 255 || !std::regex_match(address, pattern)) {
    return tr("Please enter a valid email address", "请输入有效的邮箱地址");
  }
  return std::nullopt;
}

std::optional<std::string> feedbackAnswerError(const std::string& answer,
                                               const FeedbackChallenge& challenge) {
  if (!challenge.accepts(trimmed(answer))) return tr("The answer is incorrect", "计算答案不正确");
  return std::nullopt;
}

}  // namespace melliwax
