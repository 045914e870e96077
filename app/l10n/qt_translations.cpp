/*
 * Keeps Qt's default locale and its own catalogue on the interface language: follow applies the
 * current one, then a connection applies each later change. One translator at most is installed at
 * a time, held by file-level state.
 */
#include "l10n/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include "l10n/app_locale.h"

namespace kv {

namespace {

// The translator is a child of the application, so this becomes null if the application deletes it
// first.
QPointer<QTranslator> g_translator;
QString g_installed;
bool g_following = false;

void apply(const QString& language)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QLocale::setDefault(QLocale(language));
    if (g_translator) {
        QCoreApplication::removeTranslator(g_translator);
        delete g_translator;
    }
    // Cleared before loading, so a catalogue that cannot be loaded leaves the name empty.
    g_installed.clear();
    auto* translator = new QTranslator(app);
    // qtbase_<language> covers the widgets' standard dialogs; a missing file leaves Qt's
    // English texts, which is what an English interface wants anyway.
    if (translator->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        g_translator = translator;
        g_installed = language;
    } else {
        delete translator;
    }
}

} // namespace

void QtTranslations::follow()
{
    Notifier<QString>& code = AppLocale::instance().code;
    apply(code.value());
    // A repeated call applies the language again but must not connect twice.
    if (g_following)
        return;
    g_following = true;
    QObject::connect(&code, &NotifierBase::changed, QCoreApplication::instance(),
                     [] { apply(AppLocale::instance().code.value()); });
}

QString QtTranslations::installed() { return g_installed; }

} // namespace kv
