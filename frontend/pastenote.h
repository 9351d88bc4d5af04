// A note at a number field when an edit changed the number by dropping more
// than spaces and digit-group separators: "-42" becomes 42, "3,14" 314.
#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>

class QLineEdit;

namespace obolochka {

// How long the note stays, in milliseconds.
inline constexpr int kDropNoteShowTime = 4000;

// The note for a field's text before its non-digits are dropped, naming the
// dropped characters and the number that is left: «Удалены символы «-»:
// число стало 42». Empty when only digits, whitespace and digit-group
// separators were there. A separator is an apostrophe, an underscore or a
// comma between digits followed by exactly three digits up to the next
// separator, whitespace or the end of the text ("1,234,567"; not "3,14").
QString DropNote(const QString& text);

// The note, inside the window over a field's lower edge, for
// kDropNoteShowTime. It takes neither the focus nor the mouse, so typing
// goes on as before.
class TDropNote : public QLabel {
    Q_OBJECT

public:
    explicit TDropNote(QWidget* window);

    void ShowAt(QLineEdit* field, const QString& note);

private:
    QTimer timer_;
};

}  // namespace obolochka
