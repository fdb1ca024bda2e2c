// Makes the controls of a dialog template on a host widget.
#pragma once

#include <QWidget>
#include <functional>

#include "ui/dialog_template.h"
#include "ui/dialog_units.h"

namespace lumetra::ui {

// Makes the widget for one control in place of the standard one; returns nullptr to take the
// standard widget. The builder then applies geometry, text, style and object name to it.
using ControlFactory = std::function<QWidget*(const ControlTemplate&, QWidget* parent)>;

// Sets the host's font and fixed client size from the template (the title is the host's own
// business: ui::Dialog takes it from the template when constructed) and makes every control as a
// direct child at its converted geometry, in template order (which is also the tab order). Group
// boxes are kept below the other controls.
void BuildDialog(QWidget* host, const DialogTemplate& t, const ControlFactory& factory = {});

// Connects every push button of the template that has an id to `onCommand(id)`.
void ConnectCommandButtons(QWidget* host, const DialogTemplate& t,
                           const std::function<void(int)>& onCommand);

// Makes one control on `parent` with the given units; the builder uses it for every control.
QWidget* BuildControl(QWidget* parent, const ControlTemplate& c, const DialogUnits& units,
                      const ControlFactory& factory = {});

}  // namespace lumetra::ui
