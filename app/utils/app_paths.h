#pragma once

#include <filesystem>

namespace melliwax {

// The application-support directory: $XDG_DATA_HOME (or ~/.local/share) joined with the
// application id, or an existing directory named after the executable there instead.
// Created when missing; throws when it cannot be.
std::filesystem::path applicationSupportDirectory();

// The running executable.
std::filesystem::path executablePath();

// The bundled assets: beside the executable first, then under the install prefix.
std::filesystem::path assetsDirectory();
// An asset by its path below assets/, e.g. "icons/logo.svg".
std::filesystem::path assetPath(const std::filesystem::path& relative);

}  // namespace melliwax
