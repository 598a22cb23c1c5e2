// The window's translation is built in; Qt's own catalogue is the system's, and a missing one
// leaves Qt's English in its standard buttons. The engine's table marks its texts with FV_TEXT,
// which the translation tools read as QT_TR_NOOP in namespace fv: "fv" is their context.
#include "app/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/services.h"

namespace fv::app {
namespace {

constexpr char kEngineContext[] = "fv";

// The engine's texts that reach the window inside an error.
constexpr Message kErrorMessages[] = {Message::PathTooLong,  Message::PathInvalidChars,
                                      Message::PathNotFound, Message::NotAnInteger,
                                      Message::OutOfRange,   Message::NegativeGutter};

}  // namespace

bool speaksEnglish(const QStringList& uiLanguages) {
    return !uiLanguages.isEmpty() && QLocale(uiLanguages.front()).language() == QLocale::English;
}

bool installTranslation(QTranslator& ours, QTranslator& qt, const QStringList& uiLanguages) {
    if (speaksEnglish(uiLanguages)) {
        return ours.load(QStringLiteral("folivane_en"),
                         QString::fromLatin1(kBuiltInTranslations)) &&
               QCoreApplication::installTranslator(&ours);
    }
    if (qt.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt);
    return false;
}

QString windowText(Message message) {
    return QCoreApplication::translate(kEngineContext, messageText(message));
}

QString windowText(std::string_view engineText) {
    return QCoreApplication::translate(kEngineContext, std::string(engineText).c_str());
}

QString windowText(Message message, const QString& argument) {
    QString text = windowText(message);
    if (const qsizetype at = text.indexOf(QStringLiteral("%s")); at >= 0)
        text.replace(at, 2, argument);
    return text;
}

QString windowMessageOf(const std::exception& error) {
    const QString text = errorMessageOf(error);
    for (const Message message : kErrorMessages) {
        const QString pattern = QString::fromUtf8(messageText(message));
        const qsizetype at = pattern.indexOf(QStringLiteral("%s"));
        if (at < 0) {
            if (text == pattern) return windowText(message);
            continue;
        }
        const QString before = pattern.left(at);
        const QString after = pattern.mid(at + 2);
        if (text.size() >= before.size() + after.size() && text.startsWith(before) &&
            text.endsWith(after))
            return windowText(message,
                              text.mid(before.size(), text.size() - before.size() - after.size()));
    }
    return text;
}

}  // namespace fv::app
