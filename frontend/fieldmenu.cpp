/*
 * Builds a control's context menu afresh at each request from the control's current action list,
 * so an action added later shows up without another connection.
 */
#include "fieldmenu.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>

namespace obolochka {

namespace {

// Marks a control whose context menu already shows its actions.
constexpr char kMenuProperty[] = "bigcalcContextMenu";

void ShowContextMenu(QWidget* control, const QPoint& pos) {
    auto* field = qobject_cast<QLineEdit*>(control);
    QMenu* menu = field != nullptr ? field->createStandardContextMenu() : new QMenu(control);
    if (!menu->isEmpty()) menu->addSeparator();
    menu->addActions(control->actions());
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(control->mapToGlobal(pos));
}

}  // namespace

void AddContextMenuAction(QWidget* control, QAction* action) {
    control->addAction(action);
    // A second connection would open two menus for one click.
    if (control->property(kMenuProperty).toBool()) return;
    control->setProperty(kMenuProperty, true);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(control, &QWidget::customContextMenuRequested, control,
                     [control](const QPoint& pos) { ShowContextMenu(control, pos); });
}

}  // namespace obolochka
