// The window's language: English when the desktop's first UI language is English, otherwise
// the Japanese the texts are written in. Only the choice and the loading of the translations;
// the texts themselves are marked with tr() where they are used.
#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <string_view>

#include "common/messages.h"

class QTranslator;

namespace fv::app {

// Whether the first of `uiLanguages` (as QLocale::uiLanguages() lists them) is English. "C"
// and POSIX are not: they keep the Japanese.
bool speaksEnglish(const QStringList& uiLanguages);

// Where the window's own translations are: built into the program (Qt's resources).
inline constexpr char kBuiltInTranslations[] = ":/folivane/translations";

// The window's language for `uiLanguages`: English into `ours` from the built-in translations
// when the first asks for English; otherwise the Japanese the texts are written in, with Qt's
// own catalogue (qtbase_ja, from the system's Qt translations) into `qt`, so that the standard
// buttons and the picker's texts follow. Each translator is installed when it loaded; true
// when the window speaks English.
bool installTranslation(QTranslator& ours, QTranslator& qt, const QStringList& uiLanguages);

// A text of the engine's table in the window's language; with an argument in place of its
// "%s".
QString windowText(Message message);
QString windowText(Message message, const QString& argument);
// Another fixed text of the engine's, marked as its messages are (a layout's label), in the
// window's language.
QString windowText(std::string_view engineText);

// An error's message as the window shows it: a text of the engine's table (a folder check, an
// integer conversion, a refused value) in the window's language, any other (the system's) as
// it is.
QString windowMessageOf(const std::exception& error);

}  // namespace fv::app
