#include "kit/navigation/ui_trace.h"

#include <QApplication>
#include <QWidget>

namespace kv {

Q_LOGGING_CATEGORY(lcUi, "kv.ui", QtInfoMsg)

void traceFocusChanges()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || !lcUi().isDebugEnabled())
        return;
    QObject::connect(app, &QApplication::focusChanged, app, [](QWidget*, QWidget* now) {
        if (!now)
            return;
        // The named widget nearest the focus: fields are often unnamed editors inside a named control.
        QString names;
        for (const QWidget* w = now; w && names.count(QLatin1Char('/')) < 3; w = w->parentWidget())
            if (!w->objectName().isEmpty())
                names += w->objectName() + QLatin1Char('/');
        qCDebug(lcUi).noquote() << "focus" << names + QString::fromLatin1(now->metaObject()->className());
    });
}

} // namespace kv
