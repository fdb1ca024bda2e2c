/*
 * Makes a page without controls from a caption and a size. The icon and the optional About command
 * are added when the page initialises, not in the constructor.
 */
#include "console/placeholder_page.h"

#include "console/about_command.h"
#include "ui/app_icon.h"

namespace lumetra {

ui::DialogTemplate PlaceholderTemplate(const QString& caption, int w, int h) {
  ui::DialogTemplate t;
  t.title = caption;
  t.w = w;
  t.h = h;
  return t;
}

PlaceholderPage::PlaceholderPage(const QString& caption, int w, int h, bool withAbout)
    : ui::PropertyPage(PlaceholderTemplate(caption, w, h)), withAbout_(withAbout) {}

bool PlaceholderPage::OnInitDialog() {
  if (withAbout_) AddAboutCommand(this);
  setWindowIcon(ui::AppIcon());
  return true;
}

}  // namespace lumetra
