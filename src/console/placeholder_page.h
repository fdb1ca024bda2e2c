// Stand-ins for pages that are not built yet: the caption and size of the page's template and
// nothing else.
#pragma once

#include <QString>

#include "ui/dialog.h"
#include "ui/property_sheet.h"

namespace lumetra {

ui::DialogTemplate PlaceholderTemplate(const QString& caption, int w, int h);

class PlaceholderPage : public ui::PropertyPage {
  Q_OBJECT

 public:
  // `withAbout`: the page carries the About command, as the scan page does.
  PlaceholderPage(const QString& caption, int w, int h, bool withAbout);

 protected:
  bool OnInitDialog() override;

 private:
  bool withAbout_;
};

}  // namespace lumetra
