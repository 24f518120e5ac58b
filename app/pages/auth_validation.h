#pragma once

#include <optional>
#include <string>

namespace melliwax {

// The checks the account pages run when the user submits; each gives the error text for the
// field in the active language, or none when the input passes.

std::optional<std::string> emailError(const std::string& email);
// A password to sign in with: only its presence is checked.
std::optional<std::string> passwordError(const std::string& password);
// A password being chosen (sign-up, reset): present and at least 6 characters.
std::optional<std::string> newPasswordError(const std::string& password);
std::optional<std::string> confirmationError(const std::string& password, const std::string& confirmation);
std::optional<std::string> codeError(const std::string& code);
std::optional<std::string> displayNameError(const std::string& name);

// The hint and short message after a code was sent to `email`.
std::string codeSentText(const std::string& email);
// The banner text when there is no backend client to ask.
std::string unreachableServiceText();

}  // namespace melliwax
