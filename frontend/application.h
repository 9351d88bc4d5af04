// What the whole program shares, set up once per application object: its
// title, its icon and the way hints (tooltips) are shown. The window calls
// SetUpApplication, so a test that creates the window without main() sees
// the program as a user does.
#pragma once

#include <QString>

class QWidget;

namespace obolochka {

// The pause before a hint shows and the time it stays, in milliseconds.
inline constexpr int kHintPause = 500;
inline constexpr int kHintHidePause = 2500;

// The title for a program file: its name without the directory, cut at the
// first ".", every character after the first in lower case ("BigCalc.bin"
// gives "Bigcalc", "/usr/bin/bigcalc" gives "bigcalc").
QString TitleFromFileName(const QString& path);

// The application's title: TitleFromFileName of the running executable. It
// titles the error boxes; the window keeps its own caption.
QString ApplicationTitle();

// The hint a widget shows: its own tooltip text or, when it has none, that of
// its nearest container that has one, up to its window. A widget with a hint
// of its own shows hints; any other follows its container; the window itself
// has none, so a control outside every container with a hint shows nothing.
QString HintOf(const QWidget* widget);

// Installs Qt's own Russian texts (context menus, standard buttons) from
// Qt's translation qtbase_ru, whatever the desktop's language, as the window
// is Russian. Returns false, leaving Qt's texts English, when the file is
// not installed (Debian's qt6-translations-l10n).
bool LoadQtTranslations();

// Installs the program's icon and style on the application, Qt's Russian
// texts (LoadQtTranslations), and makes hints show after kHintPause and stay
// for kHintHidePause, with the text HintOf gives, in the desktop's tooltip
// colours. Needs a QApplication; does nothing the second time.
void SetUpApplication();

}  // namespace obolochka
