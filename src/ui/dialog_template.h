// Dialog templates: tables of controls in dialog units, as the pages and dialogs are laid out.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace lumetra::ui {

// Id of a static control that is never addressed.
inline constexpr int kNoId = -1;

enum class ControlKind {
  kLabel,      // static text (QLabel), word-wrapped, top aligned
  kIcon,       // static picture of an icon (QLabel); text: resource path, empty = application icon
  kPicture,    // static bitmap (QLabel); text: resource path
  kGroupBox,   // frame with a title (QGroupBox), kept below its siblings
  kEdit,       // single-line edit (QLineEdit); with kMultiLine a QPlainTextEdit
  kButton,     // push button (QPushButton)
  kDefButton,  // default push button
  kCheckBox,   // automatic check box (QCheckBox)
  kComboBox,   // drop-down list (QComboBox, not editable)
  kListView,   // report-style list view (ui::ReportList)
  kIpAddress,  // IPv4 address control (ui::IpAddressEdit)
  kProgress,   // progress bar (QProgressBar), range 0..100
};

// Style flags of a control.
enum Style : uint32_t {
  kStyleNone = 0,
  kHidden = 1u << 0,      // created hidden
  kDisabled = 1u << 1,    // created disabled
  kCenter = 1u << 2,      // text centred
  kRight = 1u << 3,       // text right-aligned
  kDigitsOnly = 1u << 4,  // edit accepts decimal digits only
  kReadOnly = 1u << 5,    // edit is read-only
  kMultiLine = 1u << 6,   // multi-line edit
  kNoBorder = 1u << 7,    // edit or list without a frame
  kSorted = 1u << 8,      // combo box keeps its items sorted (see AddString)
};

struct ControlTemplate {
  int id = kNoId;
  ControlKind kind = ControlKind::kLabel;
  QString text;
  // Position and size in dialog units. A width or height of 0 takes the control's natural size.
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  uint32_t style = kStyleNone;
};

struct DialogFont {
  QString family = QStringLiteral("MS Shell Dlg");
  int pointSize = 8;
};

struct DialogTemplate {
  QString title;
  // The client area in dialog units; x and y place a top-level window, 0 leaves it to the system.
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  DialogFont font;
  std::vector<ControlTemplate> controls;
};

}  // namespace lumetra::ui
