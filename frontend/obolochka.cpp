#include "obolochka.h"

#include <QFont>
#include <QKeySequence>
#include <QLineEdit>
#include <QPalette>
#include <QShortcut>
#include <QSignalBlocker>

#include <algorithm>
#include <functional>

#include "application.h"
#include "errorbox.h"
#include "measurewindow.h"
#include "pastenote.h"
#include "rtl.h"
#include "timingrun.h"
#include "ui_obolochka.h"
#include "wholenumber.h"

using obolochka::RunHandler;
using obolochka::TCommandTexts;
using obolochka::TOperation;

namespace {

const QColor kSkyBlue(166, 202, 240);
// The classic desktop colour of inactive caption text, which the wide fields
// have always used; Linux desktops have no such role.
const QColor kInactiveCaptionText(212, 208, 200);
const QColor kRed(255, 0, 0);
// The window-text colour of a light desktop. Text on the fixed light grounds
// above keeps it, so that a dark desktop theme, whose light text would vanish
// on them, leaves it readable.
const QColor kWindowText(0, 0, 0);

// The closest font at hand to the classic 8-point sans serif of the layout,
// at its pixel height of 11, which the stored geometry was made for.
QFont WindowFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    return font;
}

constexpr int kMaxRepetitions = 1000000;

bool IsDigit(QChar ch) { return ch >= u'0' && ch <= u'9'; }

// The characters "0".."9" of a text, in order; digits of other scripts are
// dropped with everything else.
QString DigitsOf(const QString& text) {
    QString digits;
    digits.reserve(text.size());
    for (QChar ch : text)
        if (IsDigit(ch)) digits += ch;
    return digits;
}

bool AllDigits(const QString& text) { return std::all_of(text.begin(), text.end(), IsDigit); }

QString CountOf(const QString& text) { return QString::number(text.size()); }

// Writes a text into an output field (only when it differs, so that an equal
// text raises no change) and shows the field from its first character, so
// that a long number is read from its start.
void ShowText(QLineEdit* field, const QString& text) {
    if (field->text() != text) field->setText(text);
    field->setCursorPosition(0);
}

// A text in whole characters: without any surrogate that has lost its pair
// (a length limit's cut leaves one) and cut to at most `limit` UTF-16 units
// before a character that would not fit whole.
QString WholeCharacters(const QString& text, qsizetype limit) {
    QString whole;
    whole.reserve(std::min(text.size(), limit));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (!pair && text[i].isSurrogate()) continue;
        const qsizetype size = pair ? 2 : 1;
        if (whole.size() + size > limit) break;
        whole += text.mid(i, size);
        i += size - 1;
    }
    return whole;
}

// Qt's line edit can come out of a redo with its caret past the end of its
// text, or with a selection reaching outside it; from there the next
// insertion pads the text with spaces, past the field's length limit. Puts
// the caret back inside the text (the broken selection is dropped).
void KeepCaretInText(QLineEdit* field) {
    const int length = static_cast<int>(field->text().size());
    const bool selectionInside = !field->hasSelectedText() ||
                                 (field->selectionStart() >= 0 && field->selectionEnd() <= length);
    if (selectionInside && field->cursorPosition() <= length) return;
    field->deselect();
    field->setCursorPosition(std::min(field->cursorPosition(), length));
}

// Undoes the edit that brought `text` into the field and makes it again so
// that the field holds `kept` instead, as one undoable edit, so that the
// field's undo history holds only texts the field may keep (those `mayKeep`
// accepts), the edit's unchanged ends as they were. Returns false, with the
// field in any state, when that cannot be done.
bool RedoAs(QLineEdit* field, const QString& text, const QString& kept,
            const std::function<bool(const QString&)>& mayKeep) {
    if (!field->isUndoAvailable()) return false;
    {
        const QSignalBlocker quiet(field);  // the text before the edit is no news
        field->undo();
    }
    const QString before = field->text();
    if (!mayKeep(before)) return false;

    // The edit replaced before's middle with text's middle.
    const qsizetype shorter = std::min(before.size(), text.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == text[prefix]) ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    if (prefix + suffix > kept.size()) return false;
    const qsizetype replaced = before.size() - prefix - suffix;
    if (replaced > 0)
        field->setSelection(static_cast<int>(prefix), static_cast<int>(replaced));
    else
        field->setCursorPosition(static_cast<int>(prefix));
    field->insert(kept.mid(prefix, kept.size() - prefix - suffix));
    return field->text() == kept;
}

// Writes the field's digits back into it. The change event runs again and
// finds nothing to drop. The caret stays after the digits that stood before
// it, where the user was typing, and undo goes on working wherever the edit
// that brought the other characters could be undone.
void DropNonDigits(QLineEdit* field) {
    const QString text = field->text();
    const auto caret = DigitsOf(text.left(field->cursorPosition())).size();
    if (!RedoAs(field, text, DigitsOf(text), AllDigits)) field->setText(DigitsOf(text));
    field->setCursorPosition(static_cast<int>(caret));
}

// Leaves a text that the field keeps with other characters than digits in
// whole characters within the field's length limit, without a change signal
// (the text was no number before and is none after). Where the edit that
// brought it can be undone, undo goes on working.
void KeepWholeCharacters(QLineEdit* field) {
    const QString text = field->text();
    const QString kept = WholeCharacters(text, field->maxLength());
    if (kept == text) return;
    const auto caret = WholeCharacters(text.left(field->cursorPosition()), kept.size()).size();
    const QSignalBlocker quiet(field);
    const auto mayKeep = [field](const QString& t) {
        return WholeCharacters(t, field->maxLength()) == t;
    };
    if (!RedoAs(field, text, kept, mayKeep)) field->setText(kept);
    field->setCursorPosition(static_cast<int>(caret));
}

}  // namespace

TForm1::TForm1(TForm1** reference) : QWidget(nullptr), ui(new Ui::TForm1) {
    if (reference != nullptr) *reference = this;
    obolochka::SetUpApplication();
    ui->setupUi(this);
    timeHint_ = ui->Edit9->toolTip();
    SetUpLook();
    dropNote_ = new obolochka::TDropNote(this);

    ui->Edit5->hide();  // shown for the division only
    ui->Splitter1->setControl(ui->GroupBox1);
    AnchorRight(ui->Edit1, true);
    AnchorRight(ui->Edit2, true);
    AnchorRight(ui->Edit3, true);
    AnchorRight(ui->Edit4, true);
    AnchorRight(ui->Edit5, true);
    AnchorRight(ui->Button5, false);
    AnchorRight(ui->Button1, false);
    AnchorRight(ui->Button2, false);
    move(440, 101);

    // The number fields show their first digits; A has the focus with its
    // whole text selected, the caret at its start.
    ui->Edit2->setCursorPosition(0);
    ui->Edit3->setCursorPosition(0);
    ui->Edit1->setFocus();
    ui->Edit1->setSelection(static_cast<int>(ui->Edit1->text().size()),
                            -static_cast<int>(ui->Edit1->text().size()));

    FindRadioButtons();
    ConnectHandlers();
    SetUpMeasurements();
    FormCreate();
}

TForm1::~TForm1() { delete ui; }

// Colours, font and icon of the layout. Controls without a colour of their
// own show the window's sky blue through; the fields and buttons keep the
// desktop's colours except where the layout gives others.
void TForm1::SetUpLook() {
    setWindowIcon(QApplication::windowIcon());
    setFont(WindowFont());

    QPalette sky = palette();
    sky.setColor(QPalette::Window, kSkyBlue);
    sky.setColor(QPalette::WindowText, kWindowText);
    setPalette(sky);
    ui->Panel1->setPalette(sky);
    ui->Panel1->setAutoFillBackground(true);

    for (QLineEdit* wide : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5}) {
        QPalette p = wide->palette();
        p.setColor(QPalette::Base, kInactiveCaptionText);
        p.setColor(QPalette::Text, kWindowText);
        wide->setPalette(p);
    }

    QPalette red = ui->Button1->palette();
    red.setColor(QPalette::ButtonText, kRed);
    ui->Button1->setPalette(red);

    // Labels are as wide as their captions in the window's font.
    for (QLabel* label : findChildren<QLabel*>()) SetCaption(label, label->text());
}

void TForm1::FindRadioButtons() {
    for (const obolochka::TOperationRow& row : obolochka::kOperations) {
        auto* button = findChild<QRadioButton*>(QString::fromLatin1(row.radioButton));
        if (button == nullptr)
            qFatal("obolochka.ui has no radio button %s for \"%s\"", row.radioButton, row.caption);
        radioButtons_[static_cast<std::size_t>(row.operation) - 1] = button;
    }
}

void TForm1::ConnectHandlers() {
    connect(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ui->Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(ui->Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
    connect(ui->Edit2, &QLineEdit::textChanged, this, &TForm1::Edit2Change);
    connect(ui->Edit3, &QLineEdit::textChanged, this, &TForm1::Edit3Change);
    connect(ui->Edit10, &QLineEdit::textChanged, this, &TForm1::Edit10Change);

    // The keyboard's ways to the commands: Enter in a number field calculates,
    // Enter in the repetition field times, Ctrl+Q ends the program as "выход".
    for (QLineEdit* number : {ui->Edit1, ui->Edit2, ui->Edit3})
        connect(number, &QLineEdit::returnPressed, this, &TForm1::Button1Click);
    connect(ui->Edit10, &QLineEdit::returnPressed, this, &TForm1::Button5Click);
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &TForm1::Button2Click);

    // Each operation's radio button, named by its row, shows the fields the
    // operation needs when it becomes checked, by mouse or keyboard; clicking
    // the checked one again changes nothing.
    for (const obolochka::TOperationRow& row : obolochka::kOperations) {
        QRadioButton* button = RadioButtonOf(row.operation);
        connect(button, &QRadioButton::toggled, this, [this, &row](bool checked) {
            if (checked) RunHandler([this, &row] { ShowOperationFields(row.fields); });
        });
    }

    connect(ui->Splitter1, &TSplitter::moved, this, &TForm1::SplitterMoved);

    // A long number is read whole from the context menu of its field.
    for (QLineEdit* wide : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5})
        obolochka::OfferWholeNumber(wide);
}

// ---- Layout -----------------------------------------------------------------

void TForm1::AnchorRight(QWidget* control, bool stretch) {
    const int gap = control->parentWidget()->width() - control->geometry().right() - 1;
    anchors_.push_back({control, gap, stretch});
}

// The group box on top, the splitter below it, the panel filling the rest;
// then the anchored controls, each at its distance to its container's right.
void TForm1::ArrangeControls() {
    const int top = ui->GroupBox1->height();
    const int bar = ui->Splitter1->height();
    ui->GroupBox1->setGeometry(0, 0, width(), top);
    ui->Splitter1->setGeometry(0, top, width(), bar);
    ui->Panel1->setGeometry(0, top + bar, width(), std::max(0, height() - top - bar));
    for (const TAnchor& anchor : anchors_) {
        QWidget* control = anchor.control;
        const int right = control->parentWidget()->width() - anchor.rightGap;
        if (anchor.stretch)
            control->resize(right - control->x(), control->height());
        else
            control->move(right - control->width(), control->y());
    }
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeControls();
}

void TForm1::SplitterMoved(int newHeight) {
    ui->GroupBox1->resize(ui->GroupBox1->width(), newHeight);
    ArrangeControls();
}

void TForm1::SetCaption(QLabel* label, const QString& caption) {
    label->setText(caption);
    label->resize(label->sizeHint().width(), label->height());
}

void TForm1::ShowOperationFields(const obolochka::TOperationFields& fields) {
    ui->Edit3->setVisible(fields.showsC);
    ui->Label3->setVisible(fields.showsC);
    ui->Edit5->setVisible(fields.showsSecondAnswer);
    SetCaption(ui->Label5, QString::fromUtf8(fields.answerCaption));
}

// ---- Handlers -----------------------------------------------------------------

void TForm1::FormCreate() {
    RunHandler([this] {
        ShowText(ui->Edit6, CountOf(ui->Edit1->text()));
        ShowText(ui->Edit7, CountOf(ui->Edit2->text()));
        ShowText(ui->Edit8, CountOf(ui->Edit3->text()));
    });
}

void TForm1::Button1Click() {
    RunHandler([this] {
        TCommandTexts t = ReadTexts();
        try {
            obolochka::Calculate(t, CheckedOperation(obolochka::kCalculateOrder));
        } catch (...) {
            WriteTexts(t);  // the counts and, after a refusal, the emptied answers
            throw;
        }
        WriteTexts(t);
    });
}

void TForm1::Button2Click() { rtl::Halt(0); }

void TForm1::Button5Click() {
    RunHandler([this] {
        const auto onlyMeasurement = measurements_->PauseSweep();
        TCommandTexts t = ReadTexts();
        obolochka::TTimingRun run;
        std::unique_ptr<obolochka::TTimingDialog> watched;
        try {
            run = obolochka::PrepareTiming(t, CheckedOperation(obolochka::kTimingOrder));
            watched = obolochka::RunWatched(run, this);
            obolochka::FinishTiming(run, t);
        } catch (const obolochka::ERefused&) {
            WriteTexts(t);  // the counts, and no answer or time beside the refused numbers
            ui->Edit9->setToolTip(timeHint_);
            throw;
        } catch (...) {
            WriteTexts(t);  // the counts, written before the error
            throw;
        }
        WriteTexts(t);
        measurements_->AddTimingRun(run, t);
        ShowTimingReport(run, std::move(watched));
    });
}

// Edit9's hint (and so its accessible description) becomes the stored hint
// followed by the run's report. A run the user watched in the progress dialog
// ends in that dialog, which stays as the run's report until it is closed, so
// that its end, and a cancellation, are seen without searching for them.
void TForm1::ShowTimingReport(const obolochka::TTimingRun& run,
                              std::unique_ptr<obolochka::TTimingDialog> watched) {
    ui->Edit9->setToolTip(timeHint_ + u'\n' + QString::fromStdString(obolochka::TimingReport(run)) +
                          QStringLiteral("\nЗамеры по длинам: Ctrl+L"));
    if (watched)
        watched.release()->ShowReport(QString::fromStdString(obolochka::FinishedRunReport(run)));
}

void TForm1::FilterNumberField(QLineEdit* field, QLineEdit* count) {
    KeepCaretInText(field);
    const QString text = field->text();
    const QString digits = DigitsOf(text);
    if (digits != text) {
        DropNonDigits(field);
        const QStringList dropped = obolochka::DroppedCharacters(text);
        if (!dropped.isEmpty()) dropNote_->ShowDropped(field, dropped);
    }
    dropNote_->FollowEdit(field);
    ShowText(count, CountOf(digits));
}

void TForm1::Edit1Change() {
    RunHandler([this] { FilterNumberField(ui->Edit1, ui->Edit6); });
}

void TForm1::Edit2Change() {
    RunHandler([this] { FilterNumberField(ui->Edit2, ui->Edit7); });
}

void TForm1::Edit3Change() {
    RunHandler([this] { FilterNumberField(ui->Edit3, ui->Edit8); });
}

void TForm1::Edit10Change() {
    RunHandler([this] {
        QLineEdit* field = ui->Edit10;
        KeepCaretInText(field);
        // A text without digits throws in the conversion below: the field
        // keeps it, in whole characters.
        if (DigitsOf(field->text()).isEmpty()) KeepWholeCharacters(field);
        const QString text = field->text();
        QString value = DigitsOf(text);
        if (rtl::StrToInt(value.toStdString()) > kMaxRepetitions)
            value = QString::number(kMaxRepetitions);
        if (value != text) {
            const QStringList dropped = obolochka::DroppedCharacters(text);
            if (value == DigitsOf(text))
                DropNonDigits(field);
            else
                field->setText(value);
            if (!dropped.isEmpty()) dropNote_->ShowDropped(field, dropped);
        }
        dropNote_->FollowEdit(field);
    });
}

// RadioButton1Click stands for "Вычесть", "Умножить" and "Возведение в
// степень" too, whose fields are those of "Сложить".
void TForm1::RadioButton1Click() {
    RunHandler([this] { ShowOperationFields(obolochka::OperationRow(TOperation::Add).fields); });
}

void TForm1::RadioButton7Click() {
    RunHandler([this] { ShowOperationFields(obolochka::OperationRow(TOperation::MulMod).fields); });
}

void TForm1::RadioButton4Click() {
    RunHandler([this] { ShowOperationFields(obolochka::OperationRow(TOperation::Div).fields); });
}

void TForm1::RadioButton6Click() {
    RunHandler(
        [this] { ShowOperationFields(obolochka::OperationRow(TOperation::Compare).fields); });
}

// ---- The commands' fields -------------------------------------------------------

TCommandTexts TForm1::ReadTexts() const {
    TCommandTexts t;
    t.a = ui->Edit1->text().toStdString();
    t.b = ui->Edit2->text().toStdString();
    t.c = ui->Edit3->text().toStdString();
    t.repetitions = ui->Edit10->text().toStdString();
    t.countA = ui->Edit6->text().toStdString();
    t.countB = ui->Edit7->text().toStdString();
    t.countC = ui->Edit8->text().toStdString();
    t.answer = ui->Edit4->text().toStdString();
    t.secondAnswer = ui->Edit5->text().toStdString();
    t.time = ui->Edit9->text().toStdString();
    return t;
}

// Writes the fields a command writes; those it did not reach keep their texts.
void TForm1::WriteTexts(const TCommandTexts& t) {
    ShowText(ui->Edit6, QString::fromStdString(t.countA));
    ShowText(ui->Edit7, QString::fromStdString(t.countB));
    ShowText(ui->Edit8, QString::fromStdString(t.countC));
    ShowText(ui->Edit4, QString::fromStdString(t.answer));
    ShowText(ui->Edit5, QString::fromStdString(t.secondAnswer));
    ShowText(ui->Edit9, QString::fromStdString(t.time));
}

QRadioButton* TForm1::RadioButtonOf(TOperation op) const {
    return radioButtons_[static_cast<std::size_t>(op) - 1];
}

// The operation of the checked radio button, the buttons tested in the given
// order, which holds every operation. The buttons are exclusive and one is
// checked from the start, so the loop always returns.
TOperation TForm1::CheckedOperation(std::span<const TOperation> order) const {
    for (TOperation op : order)
        if (RadioButtonOf(op)->isChecked()) return op;
    return order.front();
}
