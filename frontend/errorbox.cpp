/*
 * Shows an error in a critical message box over the application's active window, after
 * ErrorBoxText has completed its punctuation.
 */
#include "errorbox.h"

#include <QApplication>
#include <QMessageBox>

#include "application.h"

namespace obolochka {

QString ErrorBoxText(const QString& message) {
    // Emptiness is tested first because back() needs a character to read.
    if (!message.isEmpty() && message.back() > u'.') return message + u'.';
    return message;
}

void ShowErrorBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(message),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

}  // namespace obolochka
