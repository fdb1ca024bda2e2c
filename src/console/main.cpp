// lumetra: the operator console.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "console/console_options.h"
#include "console/lumetra_app.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  lumetra::ParsedConsoleArgs parsed = lumetra::ParseConsoleArgs(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "lumetra: %s\n%s\n", parsed.error.c_str(), lumetra::kConsoleUsage);
    return 2;
  }

  // The toolkit takes its own options from what is left.
  std::vector<std::string> qtArgs{argv[0]};
  qtArgs.insert(qtArgs.end(), parsed.rest.begin(), parsed.rest.end());
  std::vector<char*> qtArgv;
  for (std::string& a : qtArgs) qtArgv.push_back(a.data());
  qtArgv.push_back(nullptr);
  int qtArgc = static_cast<int>(qtArgs.size());
  QApplication app(qtArgc, qtArgv.data());
  if (qtArgc > 1) {
    std::fprintf(stderr, "lumetra: unknown argument \"%s\"\n%s\n", qtArgv[1],
                 lumetra::kConsoleUsage);
    return 2;
  }

  lumetra::CLumetraApp theApp(parsed.options);
  theApp.InitInstance();
  return 0;
}
