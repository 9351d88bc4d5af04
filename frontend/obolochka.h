// The calculator's window: the fields A, B and C, the seven operations, the
// repetition count, the two commands and "выход". Its controls come from the
// stored layout obolochka.ui, named as the program has always named them; the
// handlers below are the window's whole behaviour.
#pragma once

#include <QWidget>

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "commands.h"

class QLabel;
namespace obolochka {
class TDropNote;
class TTimingDialog;
}  // namespace obolochka
class QLineEdit;
class QRadioButton;

namespace Ui {
class TForm1;
}
namespace obolochka {
class TMeasurements;
}

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds the window from its stored layout and runs FormCreate. When
    // reference is given it is pointed at the window first, so that code
    // reaching the window through a global finds it from FormCreate on.
    explicit TForm1(TForm1** reference = nullptr);
    ~TForm1() override;

    // The log of every timing run from start-up and the window «Замеры
    // скорости» (measurewindow.h).
    obolochka::TMeasurements* Measurements() const { return measurements_; }

public slots:
    // Fills the three character counts from the stored texts.
    void FormCreate();
    // "Вычислить": the calculate command on the fields.
    void Button1Click();
    // "выход": ends the process at once with exit code 0.
    void Button2Click();
    // "Время выполнения": the timing command on the fields. Returns when the
    // run has ended; meanwhile the window repaints but takes no input, and a
    // run that lasts half a second shows its progress and can be cancelled,
    // and its dialog then stays as the run's report until it is closed.
    // Edit9's hint tells the time per operation, and a cancellation.
    void Button5Click();
    // Fields A, B, C: drop every character but "0".."9", update the count.
    void Edit1Change();
    void Edit2Change();
    void Edit3Change();
    // The repetition count: digits only, at most 1000000; an empty text is a
    // conversion error and leaves the field as it is.
    void Edit10Change();
    // Adapt the window to the operation just chosen: C shown or hidden, the
    // second result field shown for the division only, Label5's caption.
    // They belong to the window's interface; the radio buttons reach the
    // same through the operation table, so no path of the program calls them.
    void RadioButton1Click();
    void RadioButton4Click();
    void RadioButton6Click();
    void RadioButton7Click();
    // Ctrl+L and «Замеры скорости…»: opens «Замеры скорости», or raises it,
    // with the checked operation chosen for its sweep.
    void OpenMeasurements();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // A control that keeps its distance to its container's right edge.
    struct TAnchor {
        QWidget* control;
        int rightGap;
        bool stretch;  // widens with the container (else moves along)
    };

    void SetUpLook();
    // Finds each operation's radio button by the name its row gives (a
    // missing one ends the program: the layout does not fit the table).
    void FindRadioButtons();
    void ConnectHandlers();
    void AnchorRight(QWidget* control, bool stretch);
    void ArrangeControls();
    void SplitterMoved(int newHeight);

    obolochka::TCommandTexts ReadTexts() const;
    void WriteTexts(const obolochka::TCommandTexts& t);
    obolochka::TOperation CheckedOperation(std::span<const obolochka::TOperation> order) const;
    QRadioButton* RadioButtonOf(obolochka::TOperation op) const;
    void ShowTimingReport(const obolochka::TTimingRun& run,
                          std::unique_ptr<obolochka::TTimingDialog> watched);
    // Drops a number field's non-digits, pointing out a change of the number
    // with the drop note, and writes its count.
    void FilterNumberField(QLineEdit* field, QLineEdit* count);
    void SetCaption(QLabel* label, const QString& caption);
    // Shows or hides the C field with its label and the second answer field,
    // and captions the answer, as the chosen operation needs.
    void ShowOperationFields(const obolochka::TOperationFields& fields);

    // Ctrl+L and the context-menu actions of the measurements
    // (obolochka_measure.cpp).
    void SetUpMeasurements();
    // «Случайное число…»: asks for a length and types a random number of it
    // into the field, as one undoable edit.
    void FillRandom(QLineEdit* field);

    Ui::TForm1* ui;
    obolochka::TMeasurements* measurements_ = nullptr;
    std::vector<TAnchor> anchors_;
    // The radio button of each operation, in the rows' order.
    std::array<QRadioButton*, obolochka::kOperationCount> radioButtons_{};
    QString timeHint_;  // Edit9's hint as stored, which every report extends
    obolochka::TDropNote* dropNote_ = nullptr;
};
