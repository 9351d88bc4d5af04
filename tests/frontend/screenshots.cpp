// Takes the screenshots in docs/ of the real window from the screen it runs
// on (an Xvfb server, say):
//   bigcalc_screenshots window OUT.png     the window as it starts
//   bigcalc_screenshots progress OUT.png
//       a million powers of 2048-bit numbers, a second and a half into the
//       run with its progress dialog; then Cancel.
// (The report of the cancelled run is taken by report_xvfb.sh from the X
// server's frame buffer.)
// QT_SCALE_FACTOR sets the desktop scale as for the program.
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <cstdio>

#include "obolochka.h"

namespace {

// The screen's pixels under a rectangle of logical coordinates.
bool SaveScreen(const QRect& area, const QString& file) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect shot = area.intersected(screen->geometry());
    const QPixmap pixels = screen->grabWindow(0, shot.x(), shot.y(), shot.width(), shot.height());
    if (!pixels.save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s: %dx%d device pixels\n", qPrintable(file), pixels.width(), pixels.height());
    return true;
}

// Lets the window system show what was painted.
void Settle() { QTest::qWait(500); }

QString Digits617(const char* pattern) {
    return QString::fromLatin1(pattern).repeated(62).left(617);
}

int Progress(TForm1& form, const QString& progressFile) {
    form.findChild<QLineEdit*>("Edit1")->setText(Digits617("9876543210"));
    form.findChild<QLineEdit*>("Edit2")->setText(Digits617("1357924680"));
    form.findChild<QLineEdit*>("Edit3")->setText(Digits617("2468013579"));
    form.findChild<QRadioButton*>("RadioButton5")->click();
    form.findChild<QLineEdit*>("Edit10")->setText("1000000");
    for (QLineEdit* field : form.findChildren<QLineEdit*>()) field->setCursorPosition(0);

    bool saved = false;
    QElapsedTimer sinceShown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible() || saved) return;
        if (!sinceShown.isValid()) sinceShown.start();
        if (sinceShown.elapsed() < 1500) return;
        saved =
            SaveScreen(form.frameGeometry().united(dialog->frameGeometry()).adjusted(-8, -8, 8, 8),
                       progressFile);
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Отмена")) button->click();
    });
    poll.start(20);
    form.findChild<QPushButton*>("Button5")->click();
    poll.stop();
    if (!saved) return 1;
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 3 || (args[1] != "window" && args[1] != "progress")) {
        std::fprintf(stderr, "usage: %s window|progress OUT.png\n", argv[0]);
        return 2;
    }
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    Settle();
    if (args[1] == "window") return SaveScreen(form.frameGeometry(), args[2]) ? 0 : 1;
    return Progress(form, args[2]);
}
