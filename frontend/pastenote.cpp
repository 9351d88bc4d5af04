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
    return QStringLiteral("U+") +
           QStringLiteral("%1").arg(static_cast<uint>(code), 4, 16, QChar(u'0')).toUpper();
}

// The number the field is left with, shortened when long.
QString Shortened(const QString& digits) {
    if (digits.isEmpty()) return QStringLiteral("пустым");
    if (digits.size() <= 30) return digits;
    return digits.left(20) + QStringLiteral("… (") + DigitCountPhrase(digits) + u')';
}

constexpr qsizetype kMostNamed = 8;  // characters named; more are "и другие"

}  // namespace

QStringList DroppedCharacters(const QString& text) {
    QStringList named;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (IsDigit(ch) || ch.isSpace() || (IsGroupMark(ch) && SeparatesGroups(text, i))) continue;
        char32_t code = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(ch, text[++i]);
        else if (ch.isSurrogate())
            continue;  // half a character, which a length limit's cut leaves
        const QString name = Named(code);
        if (!named.contains(name)) named << name;
    }
    return named;
}

QString DropNoteText(const QStringList& dropped, const QString& digits) {
    QString note = QStringLiteral("Удалены символы «") +
                   dropped.mid(0, kMostNamed).join(QStringLiteral("», «")) + u'»';
    if (dropped.size() > kMostNamed) note += QStringLiteral(" и другие");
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

void TDropNote::ShowDropped(QLineEdit* field, const QStringList& dropped) {
    if (field_ != field || !isVisible()) dropped_.clear();
    field_ = field;
    for (const QString& name : dropped)
        if (!dropped_.contains(name)) dropped_ << name;
    Place();
    show();
    raise();
    timer_.start();
    QAccessibleEvent shown(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&shown);
}

void TDropNote::FollowEdit(const QLineEdit* field) {
    if (field == field_ && isVisible()) Place();
}

// The note's text for the field as it is, on one line where the window has
// room, its top over the field's lower edge.
void TDropNote::Place() {
    setText(DropNoteText(dropped_, field_->text()));
    const QPoint at = field_->mapTo(parentWidget(), QPoint(8, field_->height() - 4));
    const int room = std::max(80, parentWidget()->width() - at.x() - 8);
    const int line = fontMetrics().horizontalAdvance(text()) + 2 * (margin() + frameWidth()) + 2;
    const int width = std::min(line, room);
    setGeometry(at.x(), at.y(), width, heightForWidth(width));
}

}  // namespace obolochka
