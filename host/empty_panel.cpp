/*
 * Builds a small widget tree, a centred name over one button that runs the caller's callback, and
 * returns its root; it keeps no state outside those widgets.
 */
#include "empty_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/strings.h"
#include "theme/style_sheet.h"
#include "theme/theme_catalogue.h"

namespace kv::host {

QWidget* makeEmptyPanel(QWidget* parent, std::function<void()> openApplication)
{
    // The widgets and the layout made below belong to this panel and go when it is deleted; with a
    // null parent, the panel itself is the caller's to delete.
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("QxEmptyPanel"));
    auto* layout = new QVBoxLayout(panel);
    auto* name = new QLabel(QStringLiteral("Kestravon"), panel);
    name->setObjectName(QStringLiteral("QxEmptyPanelName"));
    name->setAlignment(Qt::AlignCenter);
    // The panel is dark whatever the application's theme: its texts take the dark theme's inks.
    const ThemeSpec& dark = ThemeSpec::byId(QStringLiteral("minuit"));
    setTextColour(name, QColor::fromRgba(dark.inkMuted));
    auto* open = new QPushButton(Strings::of(QStringLiteral("host_tray.open_application")), panel);
    open->setObjectName(QStringLiteral("QxEmptyPanelOpen"));
    setTextColour(open, QColor::fromRgba(dark.ink));
    // The panel is the connection's context, so the connection ends with it. An empty callback
    // makes the click do nothing.
    QObject::connect(open, &QPushButton::clicked, panel, [openApplication = std::move(openApplication)] {
        if (openApplication)
            openApplication();
    });
    layout->addStretch();
    layout->addWidget(name);
    layout->addWidget(open, 0, Qt::AlignHCenter);
    layout->addStretch();
    return panel;
}

} // namespace kv::host
