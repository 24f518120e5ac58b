/*
 * Turns the exception of a failed account operation into a sentence in the chosen language. Both
 * public functions rethrow the pointer to sort it by type, and end in a general sentence when
 * nothing more exact fits or the pointer is null. Account deletion has its own cases for REST
 * errors and passes auth errors on to `authErrorMessage`.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "backend/backend_error.h"
#include "services/auth_service.h"

namespace melliwax {

namespace {

struct CodeText {
  std::string_view code;
  std::string_view english;
  std::string_view chinese;
};

// Keep the array size equal to the number of rows: a size too large would add blank entries, and
// an error with a blank code would then match one and produce a blank message.
constexpr std::array<CodeText, 10> kAuthCodeTexts{{
    {"invalid_credentials", "Incorrect email or password", "邮箱或密码不正确"},
    {"email_not_confirmed", "Please confirm your email first", "请先到邮箱完成确认"},
    {"user_already_exists", "This email is already registered", "该邮箱已被注册"},
    {"email_exists", "This email is already registered", "该邮箱已被注册"},
    {"weak_password", "Password must be at least 6 characters", "密码至少需要 6 位"},
    {"email_address_invalid", "Please enter a valid email address", "请输入有效的邮箱地址"},
    {"over_email_send_rate_limit", "Too many attempts. Please try again later.", "尝试过于频繁，请稍后再试"},
    {"over_request_rate_limit", "Too many attempts. Please try again later.", "尝试过于频繁，请稍后再试"},
    {"otp_expired", "The code is incorrect or has expired", "验证码不正确或已过期"},
    {"same_password", "New password can't be the same as the current one", "新密码不能与当前密码相同"},
}};

std::string inLanguage(AppLanguage language, std::string_view english, std::string_view chinese) {
  return std::string(language == AppLanguage::chinese ? chinese : english);
}

std::string lowerCase(std::string text) {
  // tolower is undefined for negative values, which the bytes of Chinese text are where char is
  // signed; hence the unsigned parameter.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace

std::string authErrorMessage(std::exception_ptr error, AppLanguage language) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const backend::AuthError& failure) {
    for (const auto& entry : kAuthCodeTexts) {
      if (failure.code() == entry.code) return inLanguage(language, entry.english, entry.chinese);
    }
    // A code outside the table shows the error's own text, whatever `language` asks for.
    return failure.what();
  } catch (...) {
  }
  return inLanguage(language, "Sign-in failed. Please try again.", "操作失败，请稍后重试");
}

std::string deleteAccountErrorMessage(std::exception_ptr error, AppLanguage language) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const backend::RestError& failure) {
    const std::string message = lowerCase(failure.what());
    // PGRST202 and PGRST203 are PostgREST's codes for a function it cannot find or cannot choose
    // between. The text test covers errors with other codes; its phrases must stay in lower case,
    // like `message`.
    if (failure.code() == "PGRST202" || failure.code() == "PGRST203" ||
        (contains(message, "could not find the function") && contains(message, "delete_account"))) {
      return inLanguage(
          language,
          "Account deletion isn't set up on the server yet (the delete_account function is missing).",
          "服务端还没部署删除账号接口（缺少 delete_account 函数）。");
    }
    // 42501 is PostgreSQL's code for insufficient privilege.
    if (failure.code() == "42501" || contains(message, "permission denied")) {
      return inLanguage(
          language,
          "The server refused the deletion: the delete_account function is missing its execute "
          "permission or isn't SECURITY DEFINER.",
          "服务端拒绝了删除操作：delete_account 函数缺少 EXECUTE 权限，或没写成 SECURITY DEFINER。");
    }
  } catch (const backend::AuthError&) {
    return authErrorMessage(error, language);
  } catch (...) {
  }
  return inLanguage(language, "Couldn't delete the account. Please try again.", "删除账号失败，请稍后重试");
}

}  // namespace melliwax
