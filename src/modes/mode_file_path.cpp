#include "modes/mode_file_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace lumetra {
namespace {

constexpr char kFileName[] = "XMLTEST.XML";

bool Set(const char* value) {
  return value != nullptr && *value != '\0';
}

}  // namespace

std::filesystem::path HomeFolderFrom(const ModeEnvLookup& lookup) {
  if (const char* home = lookup("HOME"); Set(home)) return home;
  // No HOME (a service started without one): the account's home from the password file.
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && Set(pw->pw_dir)) return pw->pw_dir;
  return std::filesystem::current_path();
}

std::filesystem::path ModeFilePathFrom(const ModeEnvLookup& lookup) {
  if (const char* file = lookup("LUMETRA_MODE_FILE"); Set(file)) return file;
  // A relative XDG_DATA_HOME is invalid and is ignored, as the base-directory rules say.
  if (const char* data = lookup("XDG_DATA_HOME"); Set(data) && data[0] == '/') {
    return std::filesystem::path(data) / "lumetra" / kFileName;
  }
  return HomeFolderFrom(lookup) / ".local" / "share" / "lumetra" / kFileName;
}

std::filesystem::path ModeFilePath() {
  return ModeFilePathFrom([](const char* name) { return std::getenv(name); });
}

}  // namespace lumetra
