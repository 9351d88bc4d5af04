#include "pastenote.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPalette>

#include <algorithm>

#include "wholenumber.h"

namespace obolochka {

namespace {

bool IsDigit(QChar ch) { return ch >= u'0' && ch <= u'9'; }

// The characters that may separate groups of digits besides whitespace:
// apostrophes (typed and typographic), the underscore and the comma.
bool IsGroupMark(QChar ch) {
    return ch == u'\'' || ch == QChar(0x2019) || ch == u'_' || ch == u',';
}

// Whether the group mark at i stands between digits and is followed by
// exactly three digits up to the next separator or the end.
bool SeparatesGroups(const QString& text, qsizetype i) {
    if (i == 0 || !IsDigit(text[i - 1])) return false;
    qsizetype end = i + 1;
    while (end < text.size() && IsDigit(text[end])) ++end;
    return end - i - 1 == 3 &&
           (end == text.size() || text[end].isSpace() || IsGroupMark(text[end]));
}

// A character as the note names it: itself, or its code where it would not
// be seen.
QString Named(char32_t code) {
    const QString text = QString::fromUcs4(&code, 1);
    if (QChar::isPrint(code) && !QChar::isSpace(code)) return text;
    return QStringLiteral("U+") + QStringLiteral("%1").arg(static_cast<uint>(code), 4, 16, QChar(u'0')).toUpper();
}

// The number the field is left with, shortened when long.
QString Shortened(const QString& digits) {
    if (digits.isEmpty()) return QStringLiteral("пустым");
    if (digits.size() <= 30) return digits;
    return digits.left(20) + QStringLiteral("… (") + DigitCountPhrase(digits) + u')';
}

constexpr int kMostNamed = 8;  // distinct characters named; more are "и другие"

}  // namespace

QString DropNote(const QString& text) {
    QStringList named;
    bool more = false;
    QString digits;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (IsDigit(ch)) {
            digits += ch;
            continue;
        }
        if (ch.isSpace() || (IsGroupMark(ch) && SeparatesGroups(text, i))) continue;
        char32_t code = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(ch, text[++i]);
        const QString name = Named(code);
        if (named.contains(name)) continue;
        if (named.size() == kMostNamed)
            more = true;
        else
            named << name;
    }
    if (named.isEmpty()) return {};
    QString note = QStringLiteral("Удалены символы «") + named.join(QStringLiteral("», «")) + u'»';
    if (more) note += QStringLiteral(" и другие");
    return note + QStringLiteral(": число стало ") + Shortened(digits);
}

TDropNote::TDropNote(QWidget* window) : QLabel(window) {
    setAccessibleName(QStringLiteral("Удалённые символы"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFrameShape(QFrame::Box);
    setMargin(2);
    setWordWrap(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, palette().color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, palette().color(QPalette::ToolTipText));
    setPalette(colours);
    setAutoFillBackground(true);
    hide();

    timer_.setSingleShot(true);
    timer_.setInterval(kDropNoteShowTime);
    connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
}

void TDropNote::ShowAt(QLineEdit* field, const QString& note) {
    setText(note);
    const QPoint at = field->mapTo(parentWidget(), QPoint(8, field->height() - 4));
    const int room = std::max(80, parentWidget()->width() - at.x() - 8);
    const int width = std::min(sizeHint().width(), room);
    setGeometry(at.x(), at.y(), width, heightForWidth(width));
    show();
    raise();
    timer_.start();
    QAccessibleEvent shown(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&shown);
}

}  // namespace obolochka
