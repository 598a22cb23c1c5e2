// The program entry: the application object, its title from the executable's name, the main
// window's language, the window, the event loop. It takes no arguments and reads no
// configuration.
#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include "app/MainForm.h"
#include "app/services.h"
#include "app/translation.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    // Before anything is opened, the toolkit's connections included: a file the window writes
    // must never take the place of a closed standard descriptor.
    if (!fv::platform::ensureStandardDescriptors()) return 1;
    QApplication application(argc, argv);
    QApplication::setApplicationName(
        fv::app::applicationTitleFrom(QCoreApplication::applicationFilePath()));
    QApplication::setWindowIcon(fv::app::programIcon());
    // Lets a desktop match the window to its installed entry (docks, task switchers).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.folivane.Folivane"));
    QTranslator english;
    QTranslator qtTexts;
    fv::app::installTranslation(english, qtTexts, QLocale::system().uiLanguages());
    fv::app::TForm1 Form1;
    Form1.show();
    QApplication::exec();
    return 0;  // the window was closed: nothing else ends the program
}
