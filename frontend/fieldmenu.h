// Actions of the program's own in a control's context menu: after the edit
// field's standard menu (undo, cut, copy, paste, select all), or alone on a
// control that has none.
#pragma once

class QAction;
class QWidget;

namespace obolochka {

// Adds action at the end of control's context menu, below a separator. Every
// action added to the control (QWidget::addAction) shows there, in order.
void AddContextMenuAction(QWidget* control, QAction* action);

}  // namespace obolochka
