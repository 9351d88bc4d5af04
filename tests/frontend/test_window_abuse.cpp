// The window under abuse: a seeded run of random user actions on a real
// window (typing every kind of character, pasting long mixed texts,
// deleting, switching operations, both commands) with the window's rules
// checked after every keystroke and every shown result checked against GMP.
//
// Every keystroke into a field is first made on a plain QLineEdit in the same
// state (the "mirror"), which tells what the field would hold without its
// change handler; the handler's result is then checked against that text.
//
// BIGCALC_SEED repeats a run (the seed is printed at the start and in every
// failure); BIGCALC_ABUSE_ACTIONS sets the number of actions (default 10000);
// BIGCALC_ABUSE_VERBOSE=1 prints every step as it is made.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>

#include <gmpxx.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "expected_qt.h"
#include "obolochka.h"

namespace {

namespace expected = bigcalc::expected;
using expected::Q;
using Op = obolochka::TOperation;

// The title of every error box: the test executable's name.
const QString kTitle = QStringLiteral("test_window_abuse");
const QString kEmptyConversion = Q(expected::kEmptyConversion);
constexpr int kMaxRepetitions = 1000000;

// ---- What the commands refuse, as the boxes show it ------------------------------

QString FieldTooLarge(const char* field, const QString& text) {
    return Q(expected::FieldTooLargeText(field, text.toStdString()));
}
const QString kSumTooLarge = Q(expected::kSumTooLarge);
const QString kProductTooLarge = Q(expected::kProductTooLarge);
const QString kZeroDivisor = Q(expected::kZeroDivisor);
const QString kPowZeroModulus = Q(expected::kPowZeroModulus);
const QString kMulModZeroModulus = Q(expected::kMulModZeroModulus);
const QString kNegativeDifference = Q(expected::kNegativeDifference);

// The box of a repetition text that is not a number, as a box can show it:
// a NUL character shows as U+2400, and the message passes through UTF-8
// (where a lone surrogate, which the field never keeps, would become "?").
QString ConversionBox(QString text) {
    text.replace(QChar(0), QChar(0x2400));
    const QString message = u'\'' + text + QStringLiteral("' is not a valid integer value.");
    return QString::fromUtf8(message.toUtf8());
}

// ---- Texts --------------------------------------------------------------------------

bool IsDigit(QChar ch) { return ch >= u'0' && ch <= u'9'; }

QString DigitsOf(const QString& text) {
    QString digits;
    for (QChar ch : text)
        if (IsDigit(ch)) digits += ch;
    return digits;
}

bool AllDigits(const QString& text) {
    for (QChar ch : text)
        if (!IsDigit(ch)) return false;
    return true;
}

bool HasDigit(const QString& text) {
    for (QChar ch : text)
        if (IsDigit(ch)) return true;
    return false;
}

// The text without the surrogates that lack their other half.
QString PairedOnly(const QString& text) {
    QString paired;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            paired += text.mid(i++, 2);
        else if (!text[i].isSurrogate())
            paired += text[i];
    }
    return paired;
}

// A text for a failure message: printable ASCII and letters as they are,
// everything else as \uXXXX; a long text by its ends and its length.
QString Shown(const QString& text, qsizetype limit = 200) {
    const auto escape = [](const QString& part) {
        QString out;
        for (QChar ch : part) {
            if ((ch.unicode() >= 0x20 && ch.unicode() < 0x7f) || ch.isLetter())
                out += ch;
            else
                out += QStringLiteral("\\u%1").arg(static_cast<uint>(ch.unicode()), 4, 16,
                                                   QChar(u'0'));
        }
        return out;
    };
    if (text.size() <= limit) return '"' + escape(text) + '"';
    return QStringLiteral("\"%1\" ... (%2 characters) ... \"%3\"")
        .arg(escape(text.left(limit / 2)))
        .arg(text.size())
        .arg(escape(text.right(limit / 2)));
}

// ---- Numbers ------------------------------------------------------------------------

const mpz_class kLimit = mpz_class(1) << 2080;

mpz_class Value(const QString& digits) {
    if (digits.isEmpty()) return 0;
    return mpz_class(digits.toStdString(), 10);
}

QString Decimal(const mpz_class& v) { return QString::fromStdString(v.get_str(10)); }

// What a command shows: a box, or the two result texts.
struct TOutcome {
    QString box;
    QString first, second;
};

// "Вычислить" on the three texts of the number fields.
TOutcome Calculation(Op op, const QString& ta, const QString& tb, const QString& tc) {
    const mpz_class a = Value(ta), b = Value(tb), c = Value(tc);
    if (a >= kLimit) return {FieldTooLarge("A", ta), {}, {}};
    if (b >= kLimit) return {FieldTooLarge("B", tb), {}, {}};
    if (c >= kLimit) return {FieldTooLarge("C", tc), {}, {}};
    switch (op) {
        case Op::Add: {
            mpz_class s = a + b;
            if (s >= c) s -= c;  // once, and not at all for C = 0
            if (s >= kLimit) return {kSumTooLarge, {}, {}};
            return {{}, Decimal(s), Decimal(c)};
        }
        case Op::Sub:
            if (a > b) return {{}, Decimal(a - b), Decimal(c)};
            if (a + c < b) return {kNegativeDifference, {}, {}};
            return {{}, Decimal(a + c - b), Decimal(c)};  // so A = B gives C
        case Op::Mul: {
            const mpz_class p = a * b;
            if (p >= kLimit) return {kProductTooLarge, {}, {}};
            return {{}, Decimal(p), Decimal(c)};
        }
        case Op::Div:
            if (b == 0) return {kZeroDivisor, {}, {}};
            return {{}, Decimal(a % b), Decimal(a / b)};
        case Op::Pow: {
            if (b == 0) return {{}, QStringLiteral("1"), Decimal(c)};  // whatever C is
            if (c == 0) return {kPowZeroModulus, {}, {}};
            mpz_class r;
            mpz_powm(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t(), c.get_mpz_t());
            return {{}, Decimal(r), Decimal(c)};
        }
        case Op::MulMod:
            if (c == 0) return {kMulModZeroModulus, {}, {}};
            return {{}, Decimal(a * b % c), Decimal(c)};
        case Op::Compare: {
            const int order = cmp(a, b);
            const QString verdict = order == 0  ? QStringLiteral("a равно b")
                                    : order < 0 ? QStringLiteral("a меньше b")
                                                : QStringLiteral("a больше b");
            return {{}, verdict, tc};  // C's text as typed
        }
    }
    return {QStringLiteral("no such operation"), {}, {}};
}

// "Время выполнения" with the repetition text: the conversion first, then the
// refusals of the calculation; after N runs the last result, C's record in
// canonical form (the quotient after a division), and A after none or after
// comparing.
TOutcome Timing(Op op, const QString& ta, const QString& tb, const QString& tc,
                const QString& repetitions) {
    if (repetitions.isEmpty() || !AllDigits(repetitions))
        return {ConversionBox(repetitions), {}, {}};
    const TOutcome once = Calculation(op, ta, tb, tc);
    if (!once.box.isEmpty()) return once;
    if (repetitions.toInt() == 0 || op == Op::Compare)
        return {{}, Decimal(Value(ta)), Decimal(Value(tc))};
    if (op == Op::Div) return once;
    return {{}, once.first, Decimal(Value(tc))};
}

// ---- Random choices -----------------------------------------------------------------

class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : engine_(seed) {}
    // 0 .. n - 1
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
    int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <class T>
    const T& Pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
    }
    // An index into weights, chosen with the weights' odds.
    int Weighted(std::initializer_list<int> weights) {
        int total = 0;
        for (int w : weights) total += w;
        int r = Below(total);
        int index = 0;
        for (int w : weights) {
            if (r < w) return index;
            r -= w;
            ++index;
        }
        return index - 1;
    }

private:
    std::mt19937_64 engine_;
};

QString CodePoint(char32_t cp) { return QString::fromUcs4(&cp, 1); }

// The kinds of characters a text is made of.
enum class TKind {
    Digit,  // "0".."9"
    Ascii,  // printable ASCII but digits
    Cyrillic,
    OtherDigit,   // digits and number signs of other scripts and forms
    Emoji,        // pictographs, some as sequences
    Invisible,    // combining marks, format characters, other spaces
    OtherScript,  // Hebrew, Arabic, Greek, CJK
    Control       // tab, newline, escape, delete, NUL (pasted only)
};

// One character (or one sequence that a keyboard or input method sends as a
// whole) of a kind. With asciiDigits false no piece holds "0".."9".
QString Piece(TRandom& r, TKind kind, bool asciiDigits = true) {
    switch (kind) {
        case TKind::Digit: return QString(QChar(u'0' + r.Below(10)));
        case TKind::Ascii: {
            QChar ch;
            do ch = QChar(static_cast<char16_t>(r.Between(0x20, 0x7e)));
            while (IsDigit(ch));
            return QString(ch);
        }
        case TKind::Cyrillic:
            if (r.Chance(5)) return QString(QChar(r.Chance(50) ? u'\u0401' : u'\u0451'));
            return QString(QChar(static_cast<char16_t>(0x0410 + r.Below(64))));
        case TKind::OtherDigit: {
            static const char32_t starts[] = {0x0660,  0x06F0,  0x0966, 0x09E6, 0x0E50, 0xFF10,
                                              0x1D7CE, 0x1D7D8, 0x2080, 0x2460, 0x2160};
            const char32_t start = starts[r.Below(static_cast<int>(std::size(starts)))];
            if (r.Chance(10)) {
                static const char32_t single[] = {0x00B2, 0x00B3, 0x00B9, 0x00BD, 0x2074, 0x221E};
                return CodePoint(single[r.Below(static_cast<int>(std::size(single)))]);
            }
            return CodePoint(start + static_cast<char32_t>(r.Below(10)));
        }
        case TKind::Emoji: {
            const int which = r.Below(10);
            if (which == 0) return QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
            if (which == 1) return QStringLiteral("\U0001F1F7\U0001F1FA");  // a flag
            if (which == 2) return QStringLiteral("\U0001F44D\U0001F3FD");  // with a skin tone
            if (which == 3 && asciiDigits)  // a keycap: a digit and two marks
                return QString(QChar(u'0' + r.Below(10))) + QStringLiteral("\uFE0F\u20E3");
            if (which == 4) return QStringLiteral("\u2764\uFE0F");
            return CodePoint(static_cast<char32_t>(0x1F300 + r.Below(0x300)));
        }
        case TKind::Invisible: {
            static const char16_t format[] = {u'\u200B', u'\u200C', u'\u200D', u'\u200E',
                                              u'\u200F', u'\u202E', u'\u2060', u'\uFEFF',
                                              u'\u00A0', u'\u2009', u'\u3000', u'\u00AD'};
            if (r.Chance(40)) return QString(QChar(static_cast<char16_t>(0x0300 + r.Below(0x70))));
            return QString(QChar(format[r.Below(static_cast<int>(std::size(format)))]));
        }
        case TKind::OtherScript: {
            static const char16_t starts[] = {u'\u05D0', u'\u0627', u'\u0391',
                                              u'\u4E00', u'\u0E01', u'\u3041'};
            const int which = r.Below(static_cast<int>(std::size(starts)));
            return QString(QChar(static_cast<char16_t>(starts[which] + r.Below(20))));
        }
        case TKind::Control: {
            static const char16_t controls[] = {u'\t',   u'\n',   u'\r', u'\x0b',   u'\x1b',
                                                u'\x7f', u'\x01', u'\0', u'\u2028', u'\u0085'};
            return QString(QChar(controls[r.Below(static_cast<int>(std::size(controls)))]));
        }
    }
    return {};
}

TKind RandomKind(TRandom& r, int digitShare, bool controls) {
    if (r.Chance(digitShare)) return TKind::Digit;
    const TKind others[] = {TKind::Ascii,      TKind::Ascii,       TKind::Cyrillic,
                            TKind::OtherDigit, TKind::OtherDigit,  TKind::Emoji,
                            TKind::Invisible,  TKind::OtherScript, TKind::Control};
    const int count = controls ? 9 : 8;
    return others[r.Below(count)];
}

// A mixed text of at most `length` UTF-16 units, in runs of one kind.
QString MixedText(TRandom& r, int length, int digitShare) {
    QString text;
    text.reserve(length);
    while (text.size() < length) {
        const TKind kind = RandomKind(r, digitShare, true);
        const int run = r.Chance(20) ? r.Between(5, 60) : r.Between(1, 4);
        for (int i = 0; i < run && text.size() < length; ++i) {
            const QString piece = Piece(r, kind);
            if (text.size() + piece.size() > length) return text;
            text += piece;
        }
    }
    return text;
}

// Junk that holds no "0".."9", to hide digits among.
QString Junk(TRandom& r, int pieces) {
    QString text;
    for (int i = 0; i < pieces; ++i) {
        TKind kind = RandomKind(r, 0, r.Chance(30));
        text += Piece(r, kind, false);
    }
    return text;
}

// The digits with junk between them: its digits are exactly the digits given.
QString Disguised(TRandom& r, const QString& digits, int junkShare) {
    QString text = r.Chance(50) ? Junk(r, r.Between(1, 3)) : QString();
    for (QChar ch : digits) {
        text += ch;
        if (r.Chance(junkShare)) text += Junk(r, r.Between(1, 3));
    }
    return text;
}

QString RandomDigits(TRandom& r, int length, bool leadingZeros) {
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i) {
        int d = r.Below(10);
        if (i == 0 && !leadingZeros && length > 1 && d == 0) d = 1 + r.Below(9);
        text += QChar(u'0' + d);
    }
    return text;
}

// A decimal text for a number field: mostly of sane sizes, sometimes of
// 600-700 digits or next to 2^2080, now and then with leading zeros.
QString NumberText(TRandom& r, bool shortOnly = false) {
    const int size = shortOnly ? r.Weighted({5, 30, 60}) : r.Weighted({4, 25, 40, 18, 6, 7});
    QString text;
    switch (size) {
        case 0: return {};
        case 1: text = RandomDigits(r, r.Between(1, 3), r.Chance(10)); break;
        case 2: text = RandomDigits(r, r.Between(4, shortOnly ? 30 : 60), r.Chance(5)); break;
        case 3: text = RandomDigits(r, r.Between(61, 300), false); break;
        case 4: text = RandomDigits(r, r.Between(600, 700), r.Chance(20)); break;
        default: {
            mpz_class v = kLimit + r.Between(-4, 3);
            if (r.Chance(30)) v -= r.Below(1000000);
            text = Decimal(v);
            break;
        }
    }
    if (r.Chance(4)) text.prepend(QString(r.Between(1, 80), u'0'));
    return text;
}

// ---- The run ------------------------------------------------------------------------

class EAbuseFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What an error box showed.
struct TShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

// Closes, with its OK button, every message box as soon as it is shown, and
// records it; the box's own event loop runs the closing.
class TBoxCloser : public QObject {
public:
    TBoxCloser() { qApp->installEventFilter(this); }
    ~TBoxCloser() override { qApp->removeEventFilter(this); }

    std::vector<TShownBox> boxes;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(object)) {
                QPointer<QMessageBox> shown(box);
                QMetaObject::invokeMethod(
                    this, [this, shown] { Close(shown); }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    void Close(const QPointer<QMessageBox>& box) {
        if (box.isNull() || !box->isVisible()) return;
        boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }
};

// A keystroke.
struct TKey {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;                // for characters: what the key types
    const char* name = nullptr;  // for other keys
    bool modelled = true;        // false for undo and redo, which the mirror cannot repeat

    QString Describe() const {
        if (key == Qt::Key_V && modifiers == Qt::ControlModifier)
            return "Ctrl+V (the clipboard holding " + Shown(QApplication::clipboard()->text(), 80) +
                   ')';
        if (name != nullptr) return QString::fromLatin1(name);
        return "type " + Shown(text);
    }
};

void Press(QWidget* widget, const TKey& key) {
    if (key.name != nullptr)
        QTest::keyClick(widget, key.key, key.modifiers);
    else if (key.text.size() == 1 && key.text[0].unicode() < 0x7f)
        QTest::keyClick(widget, static_cast<char>(key.text[0].unicode()));
    else
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, key.text, Qt::NoModifier);
}

// A field's text, caret and selection.
void CopyState(const QLineEdit* from, QLineEdit* to) {
    to->setMaxLength(from->maxLength());
    to->setText(from->text());
    const int cursor = from->cursorPosition();
    if (from->hasSelectedText()) {
        const int start = from->selectionStart(), end = from->selectionEnd();
        if (cursor == start)
            to->setSelection(end, start - end);
        else
            to->setSelection(start, end - start);
    } else {
        to->setCursorPosition(cursor);
    }
}

struct TField {
    QLineEdit* edit;
    QLineEdit* count;  // nullptr for the repetition count
    const char* name;
};

struct TStats {
    long long actions = 0, steps = 0, keystrokes = 0, pastes = 0, longPastes = 0, inserts = 0;
    long long switches = 0, calculations = 0, calculationRefusals = 0, timings = 0;
    long long timingRefusals = 0, conversionErrors = 0, boxes = 0, emptyRepetitionBoxes = 0;
    long long reports = 0;  // reports of timing runs long enough to show their progress
    // Shown results by operation, indexed by the radio button's number.
    long long calculationsBy[8] = {}, timingsBy[8] = {};
    long long changedBy[3] = {};  // switches that changed the operation: mouse, arrow keys, Space
};

class TAbuse {
public:
    TAbuse(std::uint64_t seed, long long actions, bool verbose)
        : seed_(seed), actions_(actions), verbose_(verbose), random_(seed) {}

    TStats stats;

    void Run() {
        form_ = std::make_unique<TForm1>();
        form_->show();
        form_->activateWindow();
        if (!QTest::qWaitForWindowExposed(form_.get())) Fail("the window was not exposed");
        QApplication::clipboard()->clear();
        mirror_ = std::make_unique<QLineEdit>();
        QObject::connect(mirror_.get(), &QLineEdit::textChanged,
                         [this](const QString& text) { mirrorChanges_.push_back(text); });

        fields_ = {{Edit("Edit1"), Edit("Edit6"), "A"},
                   {Edit("Edit2"), Edit("Edit7"), "B"},
                   {Edit("Edit3"), Edit("Edit8"), "C"},
                   {Edit("Edit10"), nullptr, "repetitions"}};
        const char* radios[] = {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4",
                                "RadioButton5", "RadioButton6", "RadioButton7"};
        for (const char* name : radios) radios_.push_back(Find<QRadioButton>(name));
        shownFirst_ = Edit("Edit4")->text();
        shownSecond_ = Edit("Edit5")->text();
        shownTime_ = Edit("Edit9")->text();
        Step("start", [] {});

        for (action_ = 1; action_ <= actions_; ++action_) {
            OneAction();
            ++stats.actions;
            QCoreApplication::processEvents();  // the window repaints, as between key presses
        }
        action_ = actions_ + 1;
        FinalCalculation();
        stats.boxes = static_cast<long long>(closer_.boxes.size());
        form_.reset();
    }

private:
    // ---- Controls ----

    template <class T>
    T* Find(const char* name) const {
        T* control = form_->findChild<T*>(QString::fromLatin1(name));
        if (control == nullptr) throw EAbuseFailure(std::string("no control ") + name);
        return control;
    }
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
    TField& Repetitions() { return fields_[3]; }

    Op CheckedOperation() const {
        for (std::size_t i = 0; i < radios_.size(); ++i)
            if (radios_[i]->isChecked()) return static_cast<Op>(i + 1);
        return Op::Add;
    }
    QRadioButton* RadioOf(Op op) const { return radios_[static_cast<std::size_t>(op) - 1]; }

    // ---- Steps, failures and the rules ----

    [[noreturn]] void Fail(const QString& what) const {
        QString message = QStringLiteral("seed %1, action %2 of %3, step \"%4\": %5")
                              .arg(seed_)
                              .arg(action_)
                              .arg(actions_)
                              .arg(step_, what);
        message += "\n  recent steps (oldest first):";
        for (const QString& s : recent_) message += "\n    " + s;
        message += QStringLiteral("\n  fields now: A %1, B %2, C %3, repetitions %4, operation %5")
                       .arg(Shown(Edit("Edit1")->text()), Shown(Edit("Edit2")->text()),
                            Shown(Edit("Edit3")->text()), Shown(Edit("Edit10")->text()))
                       .arg(static_cast<int>(CheckedOperation()));
        message += QStringLiteral("\n  repeat with BIGCALC_SEED=%1 BIGCALC_ABUSE_ACTIONS=%2")
                       .arg(seed_)
                       .arg(action_);
        throw EAbuseFailure(message.toStdString());
    }

    // Runs one step of an action, then checks that the boxes it showed are
    // exactly those expected (worked out after the step when expectedAfter is
    // given), then what a command wrote (checkResults), then the window's rules.
    void Step(const QString& description, const std::function<void()>& body,
              const std::vector<QString>& expectedBoxes = {},
              const std::function<std::vector<QString>()>& expectedAfter = nullptr,
              const std::function<void()>& checkResults = nullptr) {
        step_ = description;
        recent_.push_back(
            QStringLiteral("%1.%2 %3").arg(action_).arg(stats.steps).arg(description));
        if (recent_.size() > 16) recent_.pop_front();
        if (verbose_) {
            std::printf("%lld.%lld %s\n", action_, stats.steps, qPrintable(description));
            std::fflush(stdout);
        }
        const std::size_t before = closer_.boxes.size();
        body();
        ++stats.steps;
        CheckBoxes(before, expectedAfter ? expectedAfter() : expectedBoxes);
        if (checkResults) checkResults();
        CheckRules();
    }

    void CheckBoxes(std::size_t before, const std::vector<QString>& expected) {
        // A run long enough to show its progress ends in its report, which
        // the user reads and closes.
        if (QWidget* modal = QApplication::activeModalWidget();
            modal != nullptr &&
            modal->accessibleName() == QStringLiteral("Итог измерения времени")) {
            QPointer<QWidget> report(modal);
            for (auto* button : modal->findChildren<QPushButton*>())
                if (button->isVisible() && button->accessibleName() == QStringLiteral("Закрыть"))
                    button->click();
            if (!report.isNull() && report->isVisible())
                Fail("the report of a timing run does not close");
            ++stats.reports;
        }
        if (QWidget* modal = QApplication::activeModalWidget())
            Fail("a modal window is still open: " + Shown(modal->windowTitle()));
        std::vector<TShownBox> shown(closer_.boxes.begin() + static_cast<std::ptrdiff_t>(before),
                                     closer_.boxes.end());
        bool same = shown.size() == expected.size();
        for (std::size_t i = 0; same && i < shown.size(); ++i) same = shown[i].text == expected[i];
        if (!same) {
            QString what = QStringLiteral("expected %1 error box(es)").arg(expected.size());
            for (const QString& e : expected) what += "\n    expected " + Shown(e, 400);
            for (const TShownBox& s : shown) what += "\n    shown    " + Shown(s.text, 400);
            Fail(what);
        }
        for (const TShownBox& s : shown) {
            if (s.title != kTitle) Fail("an error box titled " + Shown(s.title));
            if (s.icon != QMessageBox::Critical ||
                s.buttons != QMessageBox::StandardButtons(QMessageBox::Ok))
                Fail("an error box without the stop icon and one OK button: " + Shown(s.text));
            if (s.text == kEmptyConversion) ++stats.emptyRepetitionBoxes;
        }
    }

    // What holds after every step.
    void CheckRules() const {
        if (!form_->isVisible()) Fail("the window is gone");
        for (const TField& f : fields_) {
            const QString text = f.edit->text();
            // Within the length limit, in whole characters, the caret and any
            // selection inside the text (Qt's own line edit can leave all
            // three broken).
            if (text.size() > f.edit->maxLength() || PairedOnly(text) != text)
                Fail(QStringLiteral("field %1 holds %2 (%3 units, at most %4)")
                         .arg(f.name, Shown(text))
                         .arg(text.size())
                         .arg(f.edit->maxLength()));
            if (!Mirrorable(f.edit))
                Fail(QStringLiteral("field %1 holding %2 has its caret or selection outside its "
                                    "text%3")
                         .arg(f.name, Shown(text), Caret(f.edit)));
            if (f.count != nullptr) {
                if (!AllDigits(text))
                    Fail(QStringLiteral("field %1 holds %2").arg(f.name, Shown(text)));
                const QString count = QString::number(text.size());
                if (f.count->text() != count)
                    Fail(QStringLiteral("the count of %1 reads %2, its field holds %3 characters")
                             .arg(f.name, Shown(f.count->text()), count));
            } else if (HasDigit(text)) {
                // Digits only and at most the cap; only a text without any
                // digit (left by a failed conversion) may hold other characters.
                if (!AllDigits(text) || text.size() > 7 || text.toInt() > kMaxRepetitions)
                    Fail("the repetition count holds " + Shown(text));
            }
        }
        int checked = 0;
        for (const QRadioButton* b : radios_) checked += b->isChecked() ? 1 : 0;
        if (checked != 1) Fail(QStringLiteral("%1 radio buttons are checked").arg(checked));
        const Op op = CheckedOperation();
        const bool showsC = op != Op::Div && op != Op::Compare;
        const QString caption =
            op == Op::Div ? QStringLiteral("Ответ:  остаток и частное") : QStringLiteral("Ответ:");
        if (Edit("Edit3")->isVisible() != showsC || Find<QLabel>("Label3")->isVisible() != showsC ||
            Edit("Edit5")->isVisible() != (op == Op::Div) ||
            Find<QLabel>("Label5")->text() != caption)
            Fail(QStringLiteral("the window does not show operation %1 as chosen (C %2, second "
                                "result %3, caption %4)")
                     .arg(static_cast<int>(op))
                     .arg(Edit("Edit3")->isVisible())
                     .arg(Edit("Edit5")->isVisible())
                     .arg(Shown(Find<QLabel>("Label5")->text())));
        // Only a command writes the results and the time.
        if (Edit("Edit4")->text() != shownFirst_ || Edit("Edit5")->text() != shownSecond_ ||
            Edit("Edit9")->text() != shownTime_)
            Fail(QStringLiteral("the results changed without a command: first %1 (was %2), second "
                                "%3 (was %4), time %5 (was %6)")
                     .arg(Shown(Edit("Edit4")->text(), 400), Shown(shownFirst_, 400),
                          Shown(Edit("Edit5")->text(), 400), Shown(shownSecond_, 400),
                          Shown(Edit("Edit9")->text()), Shown(shownTime_)));
    }

    // ---- Field edits ----

    // Where a field's caret and selection are, for a step's description.
    static QString Caret(const QLineEdit* edit) {
        QString where = QStringLiteral(", caret %1").arg(edit->cursorPosition());
        if (edit->hasSelectedText())
            where += QStringLiteral(", selection %1..%2")
                         .arg(edit->selectionStart())
                         .arg(edit->selectionEnd());
        return where;
    }

    // One keystroke into a field: what the field holds afterwards follows from
    // what a plain line edit would hold (the mirror).
    void Key(TField& f, const TKey& key) {
        const QString before = f.edit->text();
        std::optional<QString> raw;
        int rawCursor = 0;
        if (key.modelled && Mirrorable(f.edit)) {
            CopyState(f.edit, mirror_.get());
            mirrorChanges_.clear();
            Press(mirror_.get(), key);
            raw = mirror_->text();
            rawCursor = mirror_->cursorPosition();
        }
        ++stats.keystrokes;
        const QString description =
            QStringLiteral("%1 into %2 (holding %3%4)")
                .arg(key.Describe(), f.name, Shown(before, 60), Caret(f.edit));
        Edited(f, description, before, raw, rawCursor, [&] { Press(f.edit, key); });
    }

    void Paste(TField& f, const QString& text, bool viaInsert) {
        const QString before = f.edit->text();
        if (viaInsert)
            ++stats.inserts;
        else
            ++stats.pastes;
        if (text.size() >= 1000) ++stats.longPastes;
        QApplication::clipboard()->setText(text);
        std::optional<QString> raw;
        int rawCursor = 0;
        if (Mirrorable(f.edit)) {
            CopyState(f.edit, mirror_.get());
            mirrorChanges_.clear();
            if (viaInsert)
                mirror_->insert(text);
            else
                QTest::keySequence(mirror_.get(), QKeySequence::Paste);
            raw = mirror_->text();
            rawCursor = mirror_->cursorPosition();
        }
        const QString description = QStringLiteral("%1 %2 into %3 (holding %4%5)")
                                        .arg(viaInsert ? "insert()" : "Ctrl+V of", Shown(text, 80),
                                             f.name, Shown(before, 60), Caret(f.edit));
        Edited(f, description, before, raw, rawCursor, [&] {
            if (viaInsert)
                f.edit->insert(text);
            else
                QTest::keySequence(f.edit, QKeySequence::Paste);
        });
    }

    // Qt's line edit can be left with its caret past the end of its text (a
    // redo of a paste over a selection does it, in any line edit) or with a
    // selection outside it; a plain line edit cannot be put into those
    // states, so an edit from one could be checked by the rules alone. The
    // window's fields never stay in them (a rule).
    static bool Mirrorable(const QLineEdit* edit) {
        const qsizetype length = edit->text().size();
        if (edit->cursorPosition() > length) return false;
        // A redo can also leave a selection that starts before the text (the
        // same in any line edit: "9" selected, type 7 and 3, undo, redo, and
        // typing 8 gives 87).
        return !edit->hasSelectedText() ||
               (edit->selectionStart() >= 0 && edit->selectionEnd() <= length);
    }

    // An edit and its check. A number field keeps the digits of the raw text,
    // its caret after the digits that stood before the raw caret. The
    // repetition count keeps its digits, cut to 1000000; when none are left
    // it shows the box of the empty text and keeps the raw text in whole
    // characters (a plain line edit's length limit can cut a pair).
    void Edited(TField& f, const QString& description, const QString& before,
                const std::optional<QString>& raw, int rawCursor,
                const std::function<void()>& body) {
        const bool repetitions = f.count == nullptr;
        if (!raw.has_value()) {
            // Undo, redo, or an edit from a caret past the end: the repetition
            // count shows the box when it is left without digits; a number
            // field shows none.
            const std::size_t shownBefore = closer_.boxes.size();
            Step(description, body, {}, [&] {
                std::vector<QString> boxes;
                const QString after = f.edit->text();
                // One change signal at most; one that leaves the text as it
                // was may or may not come.
                const bool maySignal = after == before && closer_.boxes.size() == shownBefore + 1;
                if (repetitions && !HasDigit(after) && (after != before || maySignal))
                    boxes.push_back(kEmptyConversion);
                return boxes;
            });
            return;
        }
        // The field's change handler runs once for every change signal the
        // mirror gave (Qt signals an edit that leaves the text as it was, too).
        std::vector<QString> boxes;
        if (repetitions)
            for (const QString& changed : mirrorChanges_)
                if (!HasDigit(changed)) boxes.push_back(kEmptyConversion);
        Step(description, body, boxes);
        const QString got = f.edit->text();
        if (!repetitions) {
            const QString expected = DigitsOf(*raw);
            const auto caret = DigitsOf(raw->left(rawCursor)).size();
            if (got != expected)
                Fail(QStringLiteral("field %1 holds %2, expected %3 (the edit left %4)")
                         .arg(f.name, Shown(got), Shown(expected), Shown(*raw)));
            if (f.edit->cursorPosition() != caret)
                Fail(QStringLiteral("the caret of %1 is at %2, expected %3 (the edit left %4 with "
                                    "the caret at %5)")
                         .arg(f.name)
                         .arg(f.edit->cursorPosition())
                         .arg(caret)
                         .arg(Shown(*raw))
                         .arg(rawCursor));
        } else {
            QString expected = mirrorChanges_.empty() ? *raw : PairedOnly(*raw);
            if (!mirrorChanges_.empty() && HasDigit(*raw)) {
                expected = DigitsOf(*raw);
                if (expected.toInt() > kMaxRepetitions) expected = QString::number(kMaxRepetitions);
            }
            if (got != expected)
                Fail(QStringLiteral("the repetition count holds %1, expected %2 (the edit left %3)")
                         .arg(Shown(got), Shown(expected), Shown(*raw)));
        }
    }

    // ---- Keys ----

    TKey RandomKey() {
        static const std::vector<TKey> controls = {
            {Qt::Key_Backspace, Qt::NoModifier, {}, "Backspace"},
            {Qt::Key_Backspace, Qt::NoModifier, {}, "Backspace"},
            {Qt::Key_Delete, Qt::NoModifier, {}, "Delete"},
            {Qt::Key_Delete, Qt::NoModifier, {}, "Delete"},
            {Qt::Key_Home, Qt::NoModifier, {}, "Home"},
            {Qt::Key_End, Qt::NoModifier, {}, "End"},
            {Qt::Key_Left, Qt::NoModifier, {}, "Left"},
            {Qt::Key_Left, Qt::NoModifier, {}, "Left"},
            {Qt::Key_Right, Qt::NoModifier, {}, "Right"},
            {Qt::Key_Right, Qt::NoModifier, {}, "Right"},
            {Qt::Key_Left, Qt::ShiftModifier, {}, "Shift+Left"},
            {Qt::Key_Right, Qt::ShiftModifier, {}, "Shift+Right"},
            {Qt::Key_Home, Qt::ShiftModifier, {}, "Shift+Home"},
            {Qt::Key_End, Qt::ShiftModifier, {}, "Shift+End"},
            {Qt::Key_A, Qt::ControlModifier, {}, "Ctrl+A"},
            {Qt::Key_A, Qt::ControlModifier, {}, "Ctrl+A"},
            {Qt::Key_Left, Qt::ControlModifier, {}, "Ctrl+Left"},
            {Qt::Key_Right, Qt::ControlModifier, {}, "Ctrl+Right"},
            {Qt::Key_Backspace, Qt::ControlModifier, {}, "Ctrl+Backspace"},
            {Qt::Key_Delete, Qt::ControlModifier, {}, "Ctrl+Delete"},
            {Qt::Key_C, Qt::ControlModifier, {}, "Ctrl+C"},
            {Qt::Key_X, Qt::ControlModifier, {}, "Ctrl+X"},
            {Qt::Key_V, Qt::ControlModifier, {}, "Ctrl+V"},
            {Qt::Key_Escape, Qt::NoModifier, {}, "Escape"},
            {Qt::Key_Z, Qt::ControlModifier, {}, "Ctrl+Z", false},
            {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, {}, "Ctrl+Shift+Z", false},
            {Qt::Key_Y, Qt::ControlModifier, {}, "Ctrl+Y", false},
        };
        switch (random_.Weighted({40, 14, 20, 26})) {
            case 0: return CharacterKey(Piece(random_, TKind::Digit));
            case 1: return CharacterKey(Piece(random_, TKind::Ascii));
            case 2: {
                const TKind kinds[] = {TKind::Cyrillic, TKind::OtherDigit, TKind::Emoji,
                                       TKind::Invisible, TKind::OtherScript};
                return CharacterKey(Piece(random_, kinds[random_.Below(5)]));
            }
            default: return random_.Pick(controls);
        }
    }

    static TKey CharacterKey(const QString& text) {
        TKey key;
        key.text = text;
        return key;
    }

    // Types a text key by key, each key checked.
    void TypeText(TField& f, const QString& text) {
        for (QChar ch : text) Key(f, CharacterKey(QString(ch)));
    }

    void SelectAll(TField& f) { Key(f, {Qt::Key_A, Qt::ControlModifier, {}, "Ctrl+A"}); }

    // A place for the caret or a selection, as a click or a drag would leave it.
    void PlaceCaret(TField& f) {
        const int length = static_cast<int>(f.edit->text().size());
        const int at = random_.Between(0, length);
        Step(QStringLiteral("caret of %1 to %2 of %3").arg(f.name).arg(at).arg(length), [&] {
            if (random_.Chance(40))
                f.edit->setSelection(at, random_.Between(-at, length - at));
            else
                f.edit->setCursorPosition(at);
        });
    }

    // ---- The actions ----

    TField& RandomField() {
        // Typing reaches only a field that is shown.
        for (;;) {
            TField& f = fields_[static_cast<std::size_t>(random_.Weighted({30, 30, 25, 15}))];
            if (f.edit->isVisible()) return f;
        }
    }

    void OneAction() {
        // A field grown very long is cleared now and then, so that every edit
        // does not lay out tens of thousands of characters.
        for (TField& f : fields_) {
            if (f.edit->text().size() > 12000 && random_.Chance(50) && f.edit->isVisible()) {
                SelectAll(f);
                Key(f, {Qt::Key_Delete, Qt::NoModifier, {}, "Delete"});
                return;
            }
        }
        const int action = random_.Weighted({30, 12, 4, 7, 4, 10, 17, 12, 4});
        switch (action) {
            case 0: {  // typing
                TField& f = RandomField();
                if (random_.Chance(25)) PlaceCaret(f);
                const int keys = random_.Between(1, 10);
                for (int i = 0; i < keys; ++i) Key(f, RandomKey());
                break;
            }
            case 1:    // pasting
            case 2: {  // inserting, as an input method would
                TField& f = RandomField();
                if (random_.Chance(30))
                    SelectAll(f);
                else if (random_.Chance(30))
                    PlaceCaret(f);
                Paste(f, RandomPasteText(), action == 2);
                break;
            }
            case 3: {  // deleting
                TField& f = RandomField();
                const int how = random_.Below(4);
                if (how == 0) {
                    SelectAll(f);
                    Key(f, {Qt::Key_Delete, Qt::NoModifier, {}, "Delete"});
                } else if (how == 1) {
                    PlaceCaret(f);
                    Key(f, {Qt::Key_X, Qt::ControlModifier, {}, "Ctrl+X"});
                } else {
                    PlaceCaret(f);
                    const int keys = random_.Between(1, 12);
                    for (int i = 0; i < keys; ++i)
                        Key(f, {how == 2 ? Qt::Key_Backspace : Qt::Key_Delete,
                                Qt::NoModifier,
                                {},
                                how == 2 ? "Backspace" : "Delete"});
                }
                break;
            }
            case 4: {  // undo and redo
                TField& f = RandomField();
                const int keys = random_.Between(1, 4);
                for (int i = 0; i < keys; ++i)
                    Key(f, random_.Chance(60)
                               ? TKey{Qt::Key_Z, Qt::ControlModifier, {}, "Ctrl+Z", false}
                               : TKey{Qt::Key_Z,
                                      Qt::ControlModifier | Qt::ShiftModifier,
                                      {},
                                      "Ctrl+Shift+Z",
                                      false});
                break;
            }
            case 5: SwitchOperation(); break;
            case 6: Calculate(random_.Chance(75)); break;
            case 7: Time(random_.Chance(75)); break;
            default: MouseOnField(); break;
        }
    }

    QString RandomPasteText() {
        const int length = [&] {
            switch (random_.Weighted({55, 25, 12, 8})) {
                case 0: return random_.Between(1, 40);
                case 1: return random_.Between(41, 600);
                case 2: return random_.Between(601, 3000);
                default: return random_.Between(3001, 10000);
            }
        }();
        if (random_.Chance(10)) return Disguised(random_, NumberText(random_), 60).left(length);
        return MixedText(random_, length, random_.Weighted({3, 3, 2}) * 15);
    }

    void MouseOnField() {
        TField& f = RandomField();
        const QPoint at(random_.Between(1, f.edit->width() - 2), f.edit->height() / 2);
        const bool twice = random_.Chance(30);
        Step(QStringLiteral("%1 on %2 at x %3")
                 .arg(twice ? "double click" : "click", f.name)
                 .arg(at.x()),
             [&] {
                 if (twice)
                     QTest::mouseDClick(f.edit, Qt::LeftButton, Qt::NoModifier, at);
                 else
                     QTest::mouseClick(f.edit, Qt::LeftButton, Qt::NoModifier, at);
             });
    }

    void SwitchOperation() {
        ++stats.switches;
        const Op was = CheckedOperation();
        QRadioButton* target = radios_[static_cast<std::size_t>(random_.Below(7))];
        const int how = random_.Below(3);
        switch (how) {
            case 0:
                Step("click " + target->objectName(),
                     [&] { QTest::mouseClick(target, Qt::LeftButton); });
                break;
            case 1: {  // the arrow keys inside the group, from the checked button
                QRadioButton* from = RadioOf(CheckedOperation());
                Step("focus " + from->objectName(), [&] {
                    form_->activateWindow();
                    from->setFocus(Qt::TabFocusReason);
                });
                const int keys = random_.Between(1, 3);
                for (int i = 0; i < keys; ++i) {
                    const Qt::Key arrows[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left,
                                              Qt::Key_Right};
                    const Qt::Key arrow = arrows[random_.Below(4)];
                    auto* focused = qobject_cast<QRadioButton*>(QApplication::focusWidget());
                    if (focused == nullptr) break;
                    Step(QStringLiteral("arrow key %1 on %2")
                             .arg(static_cast<int>(arrow))
                             .arg(focused->objectName()),
                         [&] { QTest::keyClick(focused, arrow); });
                }
                break;
            }
            default:
                Step("Space on " + target->objectName(),
                     [&] { QTest::keyClick(target, Qt::Key_Space); });
                break;
        }
        if (CheckedOperation() != was) ++stats.changedBy[how];
    }

    // Chooses an operation by clicking its button.
    void Choose(Op op) {
        if (CheckedOperation() == op) return;
        Step("click " + RadioOf(op)->objectName(),
             [&] { QTest::mouseClick(RadioOf(op), Qt::LeftButton); });
    }

    // Puts a number into a field as a user might: typed, pasted among other
    // characters over the whole text, or inserted.
    void PutNumber(TField& f, const QString& digits) {
        const int how = digits.size() <= 40 ? random_.Below(3) : 1 + random_.Below(2);
        if (how == 0) {
            SelectAll(f);
            if (digits.isEmpty())
                Key(f, {Qt::Key_Backspace, Qt::NoModifier, {}, "Backspace"});
            else
                TypeText(f, digits);
        } else {
            SelectAll(f);
            Paste(f, Disguised(random_, digits, random_.Chance(50) ? 0 : 40), how == 2);
        }
        if (f.edit->text() != digits)
            Fail(QStringLiteral("field %1 holds %2 after putting %3 into it")
                     .arg(f.name, Shown(f.edit->text()), Shown(digits)));
    }

    // Numbers for an operation: mostly each on its own, sometimes made to meet
    // the operation's edges and refusals.
    void PrepareOperands(Op op) {
        QString a = NumberText(random_),
                b = NumberText(random_, op == Op::Pow && random_.Chance(85)),
                c = NumberText(random_);
        if (random_.Chance(35)) SpecialOperands(op, a, b, c);
        TField& fc = fields_[2];
        PutNumber(fields_[0], a);
        PutNumber(fields_[1], b);
        if (!fc.edit->isVisible()) {  // C is typed while it is shown
            Choose(Op::MulMod);
            PutNumber(fc, c);
            Choose(op);
        } else {
            PutNumber(fc, c);
        }
    }

    void SpecialOperands(Op op, QString& a, QString& b, QString& c) {
        const auto big = [&] {
            return Value(RandomDigits(random_, random_.Between(600, 626), false));
        };
        const auto small = [&] { return mpz_class(random_.Below(1000)); };
        const auto zero = [&] { return QString(random_.Below(3), u'0'); };
        switch (op) {
            case Op::Add: {  // sums next to 2^2080
                const mpz_class x = big() % kLimit;
                a = Decimal(x);
                b = Decimal(kLimit - x + random_.Between(-3, 3));
                if (b.startsWith(u'-')) b = QStringLiteral("0");
                c = random_.Chance(40) ? zero() : Decimal(random_.Chance(50) ? small() : big());
                if (random_.Chance(25)) {  // a sum that just reaches C, or just misses it
                    b = NumberText(random_);
                    c = Decimal(Value(a) + Value(b) + random_.Between(-1, 1));
                }
                break;
            }
            case Op::Sub: {  // A + C next to B, and A = B
                const mpz_class x = random_.Chance(50) ? small() : big() / 2;
                const mpz_class y = random_.Chance(50) ? small() : big() / 2;
                a = Decimal(x);
                c = Decimal(y);
                b = Decimal(random_.Chance(20) ? x : x + y + random_.Between(-1, 1));
                break;
            }
            case Op::Mul: {  // products next to 2^2080
                const int k = random_.Between(1, 2079);
                a = Decimal((mpz_class(1) << k) + random_.Between(-1, 1));
                b = Decimal((mpz_class(1) << (2080 - k)) + random_.Between(-1, 1));
                if (random_.Chance(20)) a = zero();
                break;
            }
            case Op::Div:
                if (random_.Chance(50))
                    b = zero();
                else if (random_.Chance(50))
                    a = Decimal(Value(b) * small());
                else
                    a = Decimal(kLimit - 1);
                break;
            case Op::Pow:
                if (random_.Chance(60)) c = zero();
                if (random_.Chance(40))
                    b = zero();
                else if (random_.Chance(30))
                    c = QStringLiteral("1");
                break;
            case Op::MulMod:
                if (random_.Chance(60))
                    c = zero();
                else if (random_.Chance(50))
                    c = QStringLiteral("1");
                else
                    a = Decimal(kLimit - 1);
                break;
            case Op::Compare:
                b = random_.Chance(60) ? QString(random_.Below(4), u'0') + a
                                       : Decimal(Value(a) + random_.Between(-1, 1));
                if (b.startsWith(u'-')) b = QStringLiteral("1");
                break;
        }
        // Now and then a field of 2^2080 or more for the operation to meet.
        if (random_.Chance(10)) {
            QString& field = random_.Chance(34) ? a : random_.Chance(50) ? b : c;
            field = Decimal(kLimit + random_.Below(3));
        }
    }

    // Runs a command as a user might: a click on its button, Space on the
    // button, the button's click() as a screen reader would, or Enter in a
    // field (A, B or C calculates, the repetition count times). Returns how.
    QString PressCommand(bool timing) {
        auto* button = Find<QPushButton>(timing ? "Button5" : "Button1");
        switch (random_.Below(4)) {
            case 0: QTest::mouseClick(button, Qt::LeftButton); return QStringLiteral("by a click");
            case 1: QTest::keyClick(button, Qt::Key_Space); return QStringLiteral("by Space");
            case 2: button->click(); return QStringLiteral("by click()");
            default: {
                TField* f = &Repetitions();
                if (!timing) {
                    do f = &fields_[static_cast<std::size_t>(random_.Below(3))];
                    while (!f->edit->isVisible());
                }
                QTest::keyClick(f->edit, Qt::Key_Return);
                return QStringLiteral("by Enter in ") + f->name;
            }
        }
    }

    // What a command wrote: the two results, checked, and kept for the rule
    // that nothing else changes them.
    void Shows(const TOutcome& expected, const QString& what) {
        const QString first = Edit("Edit4")->text(), second = Edit("Edit5")->text();
        if (first != expected.first || second != expected.second)
            Fail(QStringLiteral("%1 shows %2 and %3, expected %4 and %5")
                     .arg(what, Shown(first, 1400), Shown(second, 1400),
                          Shown(expected.first, 1400), Shown(expected.second, 1400)));
        if (first != shownFirst_ && Edit("Edit4")->cursorPosition() != 0)
            Fail("a new first result is not shown from its first digit");
        shownFirst_ = first;
        shownSecond_ = second;
    }

    // The same after a timing run, and its time as seconds:milliseconds.
    void ShowsTiming(const TOutcome& expected, const QString& what) {
        Shows(expected, what);
        const QString time = Edit("Edit9")->text();
        static const QRegularExpression kTime(
            QStringLiteral("^(0|[1-9][0-9]*):(0|[1-9][0-9]{0,2})$"));
        if (!kTime.match(time).hasMatch()) Fail(what + ": the time reads " + Shown(time));
        shownTime_ = time;
    }

    QString Operands(Op op) const {
        return QStringLiteral("operation %1 on A %2, B %3, C %4")
            .arg(static_cast<int>(op))
            .arg(Shown(Edit("Edit1")->text(), 1400), Shown(Edit("Edit2")->text(), 1400),
                 Shown(Edit("Edit3")->text(), 1400));
    }

    void Calculate(bool prepare) {
        const Op op = CheckedOperation();
        if (prepare) PrepareOperands(op);
        const TOutcome expected =
            Calculation(op, Edit("Edit1")->text(), Edit("Edit2")->text(), Edit("Edit3")->text());
        const QString what = "Вычислить with " + Operands(op);
        std::vector<QString> boxes;
        if (!expected.box.isEmpty()) boxes.push_back(expected.box);
        // A refused calculation empties both results; one that is not
        // refused shows its results.
        QString how;
        Step(
            what, [&] { how = PressCommand(false); }, boxes, nullptr,
            [&] { Shows(expected, what + ' ' + how); });
        if (expected.box.isEmpty()) {
            ++stats.calculations;
            ++stats.calculationsBy[static_cast<std::size_t>(op)];
        } else {
            ++stats.calculationRefusals;
        }
    }

    // Sets the repetition count before a timing run: mostly 0..20, typed or
    // pasted; sometimes emptied, or an overlong text that the field's length
    // limit cuts to at most 20, or to no digits at all.
    void PrepareRepetitions(Op op) {
        TField& f = Repetitions();
        int most = 20;
        const qsizetype exponent = DigitsOf(Edit("Edit2")->text()).size();
        if (op == Op::Pow && exponent > 60) most = exponent > 300 ? 1 : 2;  // slow runs stay short
        const QString n = QString::number(random_.Between(0, most));
        switch (random_.Weighted({45, 25, 10, 10, 10})) {
            case 0:
                SelectAll(f);
                TypeText(f, random_.Chance(20)
                                ? QString(random_.Between(1, 7 - int(n.size())), u'0') + n
                                : n);
                break;
            case 1:
                SelectAll(f);
                Paste(f, Disguised(random_, n, 30), random_.Chance(30));  // cut at 7 characters
                break;
            case 2:
                SelectAll(f);
                Key(f, {Qt::Key_Backspace, Qt::NoModifier, {}, "Backspace"});
                break;
            case 3: {  // overlong: all past the seventh character is cut
                SelectAll(f);
                QString text = QString(7 - n.size(), u'0') + n;
                text += RandomDigits(random_, random_.Between(1, 30), true);
                Paste(f, text + Junk(random_, random_.Between(0, 5)), false);
                break;
            }
            default:  // overlong without digits
                SelectAll(f);
                Paste(f, Junk(random_, random_.Between(8, 40)), random_.Chance(30));
                break;
        }
        const QString now = f.edit->text();
        if (HasDigit(now) && now.toInt() > most)
            Fail(QStringLiteral("the repetition count was to be at most %1 and holds %2")
                     .arg(most)
                     .arg(now));
    }

    void Time(bool prepare) {
        const Op op = CheckedOperation();
        if (prepare) PrepareOperands(op);
        PrepareRepetitions(op);
        const QString repetitions = Edit("Edit10")->text();
        const TOutcome expected = Timing(op, Edit("Edit1")->text(), Edit("Edit2")->text(),
                                         Edit("Edit3")->text(), repetitions);
        const QString what = QStringLiteral("Время выполнения %1 times with %2")
                                 .arg(Shown(repetitions), Operands(op));
        std::vector<QString> boxes;
        if (!expected.box.isEmpty()) boxes.push_back(expected.box);
        // The command returns when the run has ended. A refusal empties both
        // results and the time; a repetition text that is no number leaves
        // them as they were, which the rules check.
        QString how;
        Step(
            what, [&] { how = PressCommand(true); }, boxes, nullptr,
            [&] {
                if (expected.box.isEmpty()) {
                    ShowsTiming(expected, what + ' ' + how);
                } else if (!expected.box.startsWith(u'\'')) {
                    Shows(expected, what + ' ' + how);
                    if (!Edit("Edit9")->text().isEmpty())
                        Fail(what + ": the refusal left the time " + Shown(Edit("Edit9")->text()));
                    shownTime_.clear();
                }
            });
        if (!expected.box.isEmpty()) {
            ++(expected.box.startsWith(u'\'') ? stats.conversionErrors : stats.timingRefusals);
        } else {
            ++stats.timings;
            ++stats.timingsBy[static_cast<std::size_t>(op)];
        }
    }

    // The window still works: the stored numbers give the known answers.
    void FinalCalculation() {
        const QString a = Q(expected::kStoredA);
        const QString b = Q(expected::kStoredB);
        const QString c = Q(expected::kStoredC);
        Choose(Op::Add);
        PutNumber(fields_[0], a);
        PutNumber(fields_[1], b);
        PutNumber(fields_[2], c);
        const TOutcome sum = {{}, Q(expected::kStoredSum), c};
        Step(
            "final Вычислить",
            [&] { QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton); }, {}, nullptr,
            [&] { Shows(sum, "the final sum"); });
        Choose(Op::Div);
        TField& f = Repetitions();
        SelectAll(f);
        TypeText(f, QStringLiteral("3"));
        const TOutcome division = {{}, Q(expected::kStoredRemainder), Q(expected::kStoredQuotient)};
        Step(
            "final Время выполнения",
            [&] { QTest::mouseClick(Find<QPushButton>("Button5"), Qt::LeftButton); }, {}, nullptr,
            [&] { ShowsTiming(division, "the final division"); });
    }

    const std::uint64_t seed_;
    const long long actions_;
    const bool verbose_;
    TRandom random_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<QLineEdit> mirror_;
    std::vector<QString> mirrorChanges_;  // the texts of its change signals since the last edit
    std::vector<TField> fields_;
    std::vector<QRadioButton*> radios_;
    TBoxCloser closer_;

    // What the result fields and the time field show, as the last command
    // left them.
    QString shownFirst_, shownSecond_, shownTime_;

    long long action_ = 0;
    QString step_;
    std::deque<QString> recent_;
};

}  // namespace

// BIGCALC_ABUSE_ACTIONS, or 10000.
long long ActionCount() {
    bool counted = false;
    const long long actions = qEnvironmentVariableIntValue("BIGCALC_ABUSE_ACTIONS", &counted);
    return counted && actions > 0 ? actions : 10000;
}

// Every error box makes the offscreen platform say that it cannot pass size
// hints on; thousands of those lines would hide what matters.
QtMessageHandler gPreviousHandler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.contains(QLatin1String("propagateSizeHints"))) return;
    gPreviousHandler(type, context, message);
}

class TestWindowAbuse : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { gPreviousHandler = qInstallMessageHandler(QuietHandler); }
    void cleanupTestCase() { qInstallMessageHandler(gPreviousHandler); }

    void randomActions() {
        bool seeded = false;
        std::uint64_t seed = 0;
        const QByteArray given = qgetenv("BIGCALC_SEED");
        if (!given.isEmpty()) seed = given.toULongLong(&seeded, 0);
        if (!seeded) seed = std::random_device{}() * 0x100000000ull + std::random_device{}();
        const long long actions = ActionCount();
        const bool verbose = qEnvironmentVariableIntValue("BIGCALC_ABUSE_VERBOSE") != 0;
        std::printf(
            "test_window_abuse: seed %llu (BIGCALC_SEED repeats it), %lld actions "
            "(BIGCALC_ABUSE_ACTIONS)\n",
            static_cast<unsigned long long>(seed), actions);
        std::fflush(stdout);

        const auto started = std::chrono::steady_clock::now();
        TAbuse abuse(seed, actions, verbose);
        try {
            abuse.Run();
        } catch (const EAbuseFailure& failure) { QFAIL(failure.what()); }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const TStats& s = abuse.stats;
        std::printf(
            "test_window_abuse: seed %llu: %lld actions in %.1f s (%lld checked steps, %lld "
            "keystrokes, %lld pastes and %lld inserts of which %lld of 1000 characters or more, "
            "%lld switches of the operation); commands checked against GMP: %lld calculations "
            "shown, %lld refused, %lld timing runs shown, %lld refused, %lld conversion errors of "
            "the repetition text; %lld error boxes read and closed (%lld of an emptied repetition "
            "count, %lld reports of long timing runs); nothing lost\n",
            static_cast<unsigned long long>(seed), s.actions, seconds, s.steps, s.keystrokes,
            s.pastes, s.inserts, s.longPastes, s.switches, s.calculations, s.calculationRefusals,
            s.timings, s.timingRefusals, s.conversionErrors, s.boxes, s.emptyRepetitionBoxes,
            s.reports);
        std::printf(
            "test_window_abuse: the operation changed %lld times by a click, %lld by the "
            "arrow keys, %lld by Space\n",
            s.changedBy[0], s.changedBy[1], s.changedBy[2]);
        std::printf("test_window_abuse: shown results by operation (calculations / timing runs):");
        for (int op : {1, 2, 3, 7, 4, 5, 6})
            std::printf(" %s %lld / %lld;", obolochka::OperationRow(static_cast<Op>(op)).caption,
                        s.calculationsBy[op], s.timingsBy[op]);
        std::printf("\n");
        std::fflush(stdout);
    }
};

int main(int argc, char* argv[]) {
    // Qt Test ends a test function after 5 minutes; a long run (about 5 ms an
    // action under the sanitizers, when the machine is free) gets 60 ms an
    // action, unless QTEST_FUNCTION_TIMEOUT says otherwise.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT",
                QByteArray::number(std::max(300000LL, ActionCount() * 60)));
    QApplication application(argc, argv);
    TestWindowAbuse test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_abuse.moc"
