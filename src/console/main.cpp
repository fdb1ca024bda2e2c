// lumetra: the operator console.
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <string>
#include <vector>

#include "console/console_options.h"
#include "console/lumetra_app.h"
#include "console/subnet_file.h"

int main(int argc, char** argv) {
  // --help and --version answer before the toolkit starts, so they need no display.
  const lumetra::ParsedConsoleArgs first =
      lumetra::ParseConsoleArgs(std::vector<std::string>(argv + 1, argv + argc));
  if (first.help || first.version) {
    std::fputs((first.help ? lumetra::ConsoleHelp() : lumetra::ConsoleVersion()).c_str(), stdout);
    return 0;
  }

  // The toolkit takes its own options (-platform, -style, ...) out of the arguments; what is
  // left must all be ours.
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("lumetra"));
  std::vector<std::string> rest;
  const QStringList left = QCoreApplication::arguments();
  for (qsizetype i = 1; i < left.size(); ++i) rest.push_back(left[i].toStdString());
  const lumetra::ParsedConsoleArgs parsed = lumetra::ParseConsoleArgs(rest);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "lumetra: %s\n%s(lumetra --help tells more)\n", parsed.error.c_str(),
                 lumetra::ConsoleUsage().c_str());
    return 2;
  }

  // The ranges a scan searches: the Subnets dialog's file, or LUMETRA_SUBNETS; a bad setting
  // ends the program with exit code 2.
  if (std::string error; !lumetra::LoadConsoleSubnets(&error)) {
    std::fprintf(stderr, "lumetra: %s\n", error.c_str());
    return 2;
  }

  lumetra::CLumetraApp theApp(parsed.options);
  theApp.InitInstance();
  return 0;
}
