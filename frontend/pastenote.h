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

// The characters of a field's text, before its non-digits are dropped, that
// a user may not have meant to lose, each once, as the note names them ("-",
// or "U+200B" for one that cannot be seen). Empty when only digits,
// whitespace, digit-group separators and halves of characters (which a
// field's length limit leaves when it cuts a paste) were there. A separator is an
// apostrophe, an underscore or a comma between digits followed by exactly
// three digits up to the next separator, whitespace or the end of the text
// ("1,234,567"; not "3,14").
QStringList DroppedCharacters(const QString& text);

// The note on dropped characters and the number left: «Удалены символы «-»:
// число стало 42»; at most eight characters are named ("и другие" for more),
// a long number is shortened.
QString DropNoteText(const QStringList& dropped, const QString& digits);

// The note, inside the window over a field's lower edge, for
// kDropNoteShowTime. It takes neither the focus nor the mouse, so typing
// goes on as before.
class TDropNote : public QLabel {
    Q_OBJECT

public:
    explicit TDropNote(QWidget* window);

    // Shows the note for characters just dropped from a field (added to
    // those it names while it still shows for that field), from its start.
    void ShowDropped(QLineEdit* field, const QStringList& dropped);
    // Keeps the number the note names that of the field after any edit
    // while it shows for that field.
    void FollowEdit(const QLineEdit* field);

private:
    void Place();

    QTimer timer_;
    const QLineEdit* field_ = nullptr;
    QStringList dropped_;
};

}  // namespace obolochka
