#include "wholenumber.h"

#include <QAction>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "commands.h"
#include "fieldmenu.h"

namespace obolochka {

namespace {

bool IsNumber(const QString& text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
}

// The view of the number. What it copies (or drags) is the selection without
// the spaces between the groups, so that the digits go on as a number.
class TGroupedView : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    QMimeData* createMimeDataFromSelection() const override {
        auto* copied = new QMimeData;
        copied->setText(textCursor().selectedText().remove(u' '));
        return copied;
    }
};

}  // namespace

QString GroupedDigits(const QString& text) {
    if (!IsNumber(text)) return text;
    QString grouped;
    grouped.reserve(text.size() + text.size() / 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 && (text.size() - i) % 3 == 0) grouped += u' ';
        grouped += text[i];
    }
    return grouped;
}

QString DigitCountPhrase(const QString& text) {
    const auto n = static_cast<long long>(text.size());
    return QString::fromStdString(IsNumber(text)
                                      ? RussianCount(n, "цифра", "цифры", "цифр")
                                      : RussianCount(n, "символ", "символа", "символов"));
}

TWholeNumberWindow::TWholeNumberWindow(const QString& fieldName, const QString& text,
                                       QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Число целиком"));
    setAccessibleName(QStringLiteral("Число целиком"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* heading = new QLabel(fieldName + QStringLiteral(": ") + DigitCountPhrase(text));
    heading->setAccessibleName(QStringLiteral("Число цифр"));

    auto* view = new TGroupedView(GroupedDigits(text));
    view->setAccessibleName(QStringLiteral("Цифры числа"));
    view->setAccessibleDescription(fieldName);
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view->setWordWrapMode(QTextOption::WordWrap);
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(std::max(digits.pointSizeF(), 11.0));
    view->setFont(digits);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(view);
    // Room for some 60 characters a line and a dozen lines: a 626-digit
    // number in groups fills about fourteen.
    const QFontMetrics metrics(digits);
    resize(metrics.horizontalAdvance(QString(64, u'0')) + 40, 15 * metrics.lineSpacing() + 60);
    view->setFocus();
}

void OfferWholeNumber(QLineEdit* field) {
    auto* whole = new QAction(QStringLiteral("Показать целиком…"), field);
    whole->setEnabled(!field->text().isEmpty());
    // The field's text as it is, not the signal's: a change handler connected
    // before may have changed it again inside this signal (dropping every
    // character of a paste), after which the signal goes on with the old text.
    QObject::connect(field, &QLineEdit::textChanged, whole,
                     [whole, field] { whole->setEnabled(!field->text().isEmpty()); });
    QObject::connect(whole, &QAction::triggered, field, [field] {
        auto* window =
            new TWholeNumberWindow(field->accessibleName(), field->text(), field->window());
        window->show();
    });
    AddContextMenuAction(field, whole);
}

}  // namespace obolochka
