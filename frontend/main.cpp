// bigcalc: the calculator's start-up. Creates the application object and the
// window, then runs the message loop until the window is closed.
#include <QApplication>

#include "obolochka.h"

// The main window, for code that reaches the window through a global. Set as
// soon as the window exists, before its creation handler FormCreate runs.
// It belongs to the window's interface; no unit of the program reads it.
TForm1* Form1 = nullptr;

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    TForm1 form(&Form1);
    form.show();
    return application.exec();
}
