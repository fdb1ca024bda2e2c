// CLumetraApp: start-up of the console, its one modal run and the link shut-down after it.
#pragma once

#include "console/console_options.h"

namespace lumetra {

class CLumetraApp {
 public:
  explicit CLumetraApp(ConsoleOptions options = {});

  // Builds the pages and the sheet, starts the link, runs the sheet modally and, when it closes
  // with its close box, shuts the link down. Always returns false: the program then ends.
  // A QApplication must exist.
  bool InitInstance();

 private:
  void StartLink() const;

  ConsoleOptions options_;
};

}  // namespace lumetra
