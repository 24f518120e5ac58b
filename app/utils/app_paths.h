#pragma once

#include <filesystem>

namespace melliwax {

// The application-support directory: $XDG_DATA_HOME (or ~/.local/share) joined with the
// application id, or an existing directory named after the executable there instead.
// Created when missing (for its owner only, see createPrivateDirectory); throws when it
// cannot be.
std::filesystem::path applicationSupportDirectory();
// The same path, neither created nor changed.
std::filesystem::path resolveApplicationSupportDirectory();

// Creates `directory` (and its missing parents) with the directory itself open to its owner
// only, and takes the group's and others' permissions away from it when it exists and belongs
// to the running user: it holds the user's history and the log. Throws filesystem_error when
// it cannot be created or is not a directory.
void createPrivateDirectory(const std::filesystem::path& directory);

// The running executable.
std::filesystem::path executablePath();

// The bundled assets: beside the executable first, then under the install prefix.
std::filesystem::path assetsDirectory();
// An asset by its path below assets/, e.g. "icons/logo.svg".
std::filesystem::path assetPath(const std::filesystem::path& relative);

}  // namespace melliwax
