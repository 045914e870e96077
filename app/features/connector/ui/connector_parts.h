#pragma once
// The small pieces the connector's screens share: labels, the status pill and the partner's logo
// tile, the colour of a role, the snack, the question and the frame of its full pages.
#include <QHBoxLayout>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

#include "features/connector/logic/connector_rules.h"
#include "features/connector/logic/firm_catalogue.h"
#include "kit/controls/kit_style.h"
#include "theme/palette_role.h"

class QLabel;
class QVBoxLayout;
class QToolButton;

namespace kv {

class Session;
class StatusBadge;

// The palette role a connector's role is shown in, and its colour in the theme in force.
PaletteRole paletteRoleOf(connector::Role role);
QColor roleColour(connector::Role role);
StatusBadge* statusPill(const connector::AccountStatus& status);
void connectorSnack(QWidget* context, const QString& text, bool error = false);
// A neutral question with `icon`; true only for the confirm button.
QCoro::Task<bool> askConnectorQuestion(QWidget* context, QString name, QString title, QString text, QString confirm,
                                       QString icon = QStringLiteral("help_outline"));

// The rounded tile of a partner: its two letters in its colour on a tint of it.
class PartnerLogo : public QWidget {
    Q_OBJECT
public:
    PartnerLogo(const QString& slug, int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_initials;
    QColor m_colour;
    int m_size;
};

// A counter tile of the connector page: a button whose look says whether it is the current
// filter (a tint of its colour and a firmer border in it, else the raised surface and the border
// colour). Made again for every change of the filter, it takes over the look the tile before it
// had and moves to its own over 160 ms (at once under reduced motion).
class CounterTile : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kChangeMs = 160;
    // `colour` invalid: the ink of the theme in force.
    CounterTile(QColor colour, bool wasCurrent, bool current, QWidget* parent = nullptr);
    // 0 the plain look, 1 the current one; in between while it changes.
    double currentness() const { return m_currentness; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_colour;
    double m_currentness = 0;
};

// A full page: the bar (back, title, demo badge, language, refresh) over `body`.
class ConnectorPage : public QWidget {
    Q_OBJECT
public:
    ConnectorPage(const QString& objectName, const QString& title, Session* session, QWidget* body,
                  std::function<void()> refresh, QWidget* parent = nullptr);
    QToolButton* refreshButton() const { return m_refresh; }
    // Extra buttons of the bar, before the language menu.
    void addBarAction(QWidget* action);

private:
    QHBoxLayout* m_bar = nullptr;
    QToolButton* m_refresh = nullptr;
    int m_actionsAt = 0;
};

} // namespace kv
