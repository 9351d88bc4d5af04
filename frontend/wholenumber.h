// The whole of a long number, for reading: the wide fields are one line high
// and the window cannot grow taller, so a 626-digit answer never fits in one.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace obolochka {

// The digits of a number in groups of three counted from its last digit,
// separated by spaces: "1234567" -> "1 234 567". Any other text is returned
// as it is.
QString GroupedDigits(const QString& text);

// The digit count of a number as a Russian phrase: "1 цифра", "3 цифры",
// "626 цифр" (for another text, its characters: "10 символов").
QString DigitCountPhrase(const QString& text);

// A read-only window "Число целиком" with one number as it was when the
// window opened: its field's name and digit count above, the digits wrapped
// to the window's width in groups of three below, which can be selected and
// copied; a copy gives the plain digits, without the group spaces. Esc
// closes it; it deletes itself when closed.
class TWholeNumberWindow : public QDialog {
    Q_OBJECT

public:
    TWholeNumberWindow(const QString& fieldName, const QString& text, QWidget* parent);
};

// Adds "Показать целиком…" to a field's context menu (AddContextMenuAction),
// disabled while the field is empty, which opens a TWholeNumberWindow on the
// field's text, named by the field's accessible name.
void OfferWholeNumber(QLineEdit* field);

}  // namespace obolochka
