// Where the mode file lives: LUMETRA_MODE_FILE, else $XDG_DATA_HOME/lumetra/XMLTEST.XML, else
// ~/.local/share/lumetra/XMLTEST.XML.
#pragma once

#include <filesystem>
#include <functional>

namespace lumetra {

// Looks a variable up; nullptr when it is unset.
using ModeEnvLookup = std::function<const char*(const char*)>;

// HOME, else the account's home folder, else the working folder.
std::filesystem::path HomeFolderFrom(const ModeEnvLookup& lookup);

std::filesystem::path ModeFilePathFrom(const ModeEnvLookup& lookup);

// The path in force, from the process environment.
std::filesystem::path ModeFilePath();

}  // namespace lumetra
