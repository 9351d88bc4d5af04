// bigcalc: the calculator's start-up. Creates the application object and the
// window, then runs the message loop until the window is closed.
#include <QApplication>

#include "obolochka.h"

// The main window. Set as soon as the window exists, before its creation
// handler FormCreate runs.
TForm1* Form1 = nullptr;

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    TForm1 form(&Form1);
    form.show();
    return application.exec();
}
