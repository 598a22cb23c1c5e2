// The window's language: English when the desktop's first UI language is English, otherwise
// the Japanese the texts are written in. Only the choice and the loading of the translation;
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

// Where the translations are: share/folivane/translations beside the program's bin folder,
// which holds both for the build tree (build/app/Folivane) and for an install (/usr/bin).
QString translationFolder();

// Loads and installs the English texts into `translator` from `folder` when `uiLanguages`
// asks for English; false, and nothing installed, otherwise or when the file is missing.
bool installTranslation(QTranslator& translator, const QStringList& uiLanguages,
                        const QString& folder);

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
