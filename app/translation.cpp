// The translation file is looked for by name in one folder; a missing file leaves the
// Japanese texts, which need none.
#include "app/translation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace fv::app {

bool speaksEnglish(const QStringList& uiLanguages) {
    return !uiLanguages.isEmpty() && QLocale(uiLanguages.front()).language() == QLocale::English;
}

QString translationFolder() {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../share/folivane/translations");
}

bool installTranslation(QTranslator& translator, const QStringList& uiLanguages,
                        const QString& folder) {
    if (!speaksEnglish(uiLanguages)) return false;
    if (!translator.load(QStringLiteral("folivane_en"), folder)) return false;
    return QCoreApplication::installTranslator(&translator);
}

}  // namespace fv::app
