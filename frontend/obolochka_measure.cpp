// The main window's ways to the measurements: Ctrl+L and «Замеры скорости…»
// in the context menus of "Время выполнения" and of the time field, and
// «Случайное число…» in those of A, B and C.
#include <QAction>
#include <QInputDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>

#include <random>

#include "fieldmenu.h"
#include "measurewindow.h"
#include "obolochka.h"
#include "sweep.h"
#include "ui_obolochka.h"

namespace {

// The length «Случайное число…» offers when the field's own does not fit.
constexpr int kRandomLengthOffered = 100;

}  // namespace

void TForm1::SetUpMeasurements() {
    measurements_ = new obolochka::TMeasurements(this);

    auto* open = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    connect(open, &QShortcut::activated, this, &TForm1::OpenMeasurements);
    for (QWidget* control :
         {static_cast<QWidget*>(ui->Button5), static_cast<QWidget*>(ui->Edit9)}) {
        auto* action = new QAction(QStringLiteral("Замеры скорости…"), control);
        connect(action, &QAction::triggered, this, &TForm1::OpenMeasurements);
        obolochka::AddContextMenuAction(control, action);
    }
    for (QLineEdit* field : {ui->Edit1, ui->Edit2, ui->Edit3}) {
        auto* action = new QAction(QStringLiteral("Случайное число…"), field);
        connect(action, &QAction::triggered, this, [this, field] { FillRandom(field); });
        obolochka::AddContextMenuAction(field, action);
    }
}

void TForm1::OpenMeasurements() {
    measurements_->Open(CheckedOperation(obolochka::kCalculateOrder));
}

void TForm1::FillRandom(QLineEdit* field) {
    bool ok = false;
    const auto current = static_cast<int>(field->text().size());
    const int offered =
        current >= 1 && current <= obolochka::kMaxSweepDigits ? current : kRandomLengthOffered;
    const int length = QInputDialog::getInt(
        this, QStringLiteral("Случайное число"),
        QStringLiteral("Длина числа, десятичных цифр (1–%1):").arg(obolochka::kMaxSweepDigits),
        offered, 1, obolochka::kMaxSweepDigits, 1, &ok);
    if (!ok) return;
    static obolochka::TRandom random{std::random_device{}()};
    // Typed over the whole text: the change handler counts it, undo takes it back.
    field->selectAll();
    field->insert(QString::fromStdString(obolochka::RandomDigits(random, length)));
}
