// The program's default error handling: an error that leaves an event handler
// is shown in a modal error box, and the program goes on.
#pragma once

#include <QString>
#include <exception>

namespace obolochka {

// The text the box shows for a message: the message with a full stop appended
// when its last character comes after "." in code order (as letters and digits
// do), so "'' is not a valid integer value" ends in a stop and a message
// already ending in "." or ")" is left alone.
QString ErrorBoxText(const QString& message);

// Shows a message (UTF-8 in, as the program's exceptions carry) in a modal box
// with the stop icon and an OK button, titled with the application's title.
// Returns when the user has closed it.
void ShowErrorBox(const QString& message);

// Runs the body of an event handler. An exception that leaves the body is
// shown with ShowErrorBox and stops there: nothing is thrown through Qt's
// event loop.
template <class Body>
void RunHandler(Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromUtf8(error.what()));
    } catch (...) { ShowErrorBox(QStringLiteral("Неизвестная ошибка")); }
}

}  // namespace obolochka
