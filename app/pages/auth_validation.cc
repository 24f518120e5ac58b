/*
 * Checks typed form input and returns either a translated error or nullopt for a pass. Addresses,
 * codes and display names are trimmed before the check, while passwords are taken exactly as
 * typed. The functions keep no state; callers that send the input on must trim it themselves, as
 * the checks return no cleaned text.
 */
#include "pages/auth_validation.h"

#include <glibmm/ustring.h>

#include "l10n/app_localizations.h"
#include "utils/trimmed.h"

namespace melliwax {

namespace {

constexpr Glib::ustring::size_type kMinPasswordLength = 6;
constexpr Glib::ustring::size_type kCodeLength = 8;

// Counts Unicode characters, not bytes: "密码" is 6 bytes in UTF-8 but 2 characters, so it is too
// short for a new password.
Glib::ustring::size_type characters(const std::string& text) { return Glib::ustring(text).length(); }

}  // namespace

std::optional<std::string> emailError(const std::string& email) {
  const std::string input = trimmed(email);
  if (input.empty()) return tr("Please enter your email", "请输入邮箱");
  if (input.find('@') == std::string::npos || input.find('.') == std::string::npos) {
    return tr("Please enter a valid email address", "请输入有效的邮箱地址");
  }
  return std::nullopt;
}

std::optional<std::string> passwordError(const std::string& password) {
  if (password.empty()) return tr("Please enter your password", "请输入密码");
  return std::nullopt;
}

std::optional<std::string> newPasswordError(const std::string& password) {
  // Goes first so that an empty field is reported as missing rather than too short. After that, 5
  // characters fail and 6 pass.
  if (auto missing = passwordError(password)) return missing;
  if (characters(password) < kMinPasswordLength) {
    return tr("Password must be at least 6 characters", "密码至少需要 6 位");
  }
  return std::nullopt;
}

std::optional<std::string> confirmationError(const std::string& password, const std::string& confirmation) {
  // Two empty strings count as a match, so an empty password has to be caught by
  // newPasswordError().
  if (confirmation != password) return tr("Passwords do not match", "两次输入的密码不一致");
  return std::nullopt;
}

std::optional<std::string> codeError(const std::string& code) {
  const std::string input = trimmed(code);
  if (input.empty()) return tr("Please enter the code", "请输入验证码");
  // The length is taken after trimming, so a code pasted as " 12345678 " counts 8 and passes.
  if (characters(input) != kCodeLength) return tr("The code is 8 digits", "验证码为 8 位数字");
  return std::nullopt;
}

std::optional<std::string> displayNameError(const std::string& name) {
  if (trimmed(name).empty()) return tr("Please enter a display name", "请输入显示名称");
  return std::nullopt;
}

std::string codeSentText(const std::string& email) {
  return tr("Code sent to " + email + ". Check your inbox (and spam).",
            "验证码已发送至 " + email + "，请查收（也看看垃圾邮件）");
}

std::string unreachableServiceText() {
  return tr("Can't reach the sign-in service. Check your network.", "无法连接登录服务，请检查网络");
}

}  // namespace melliwax
