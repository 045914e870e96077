#pragma once
// One integration of the catalogue as a card (grid) or a row (list), its logo and its
// capability chips. The card calls the service nowhere: each control hands the integration
// back to the catalogue through the card's handlers.
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "features/integrations/logic/integration_rules.h"
#include "kit/controls/small_controls.h"
#include "models/integration.h"

class QPushButton;

namespace kv {

class IntegrationLogo : public QWidget {
    Q_OBJECT
public:
    IntegrationLogo(const Integration& integration, int side, QWidget* parent = nullptr);
    // Which picture it shows: an asset's name, "remote" or "initials".
    QString shown() const;
    QSize sizeHint() const override { return {m_side, m_side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void loadRemote(const QString& address);

    QString m_slug;
    QString m_initials;
    int m_side;
    std::optional<QString> m_asset;
    QPixmap m_remote;
    bool m_remoteFailed = false;
};

// The ink of a badge rule: a fixed tone, or a palette role taken from the theme in force.
BadgeInk badgeInk(integrations::StatusBadgeRule::Colour colour);

struct CardHandlers {
    std::function<void()> details, activate, configure, sync, open, deactivate, disconnectClient, connectClient,
        notifyMe;
};

class IntegrationCard : public QFrame {
    Q_OBJECT
public:
    struct Options {
        bool busy = false;
        bool interested = false;
        bool list = false;
        std::optional<QString> description; // the grid's fitted text
        QString zone;                        // the user's time zone
        bool wide = true;                    // list form: the controls beside the text
    };
    IntegrationCard(Integration integration, Options options, CardHandlers handlers, QWidget* parent = nullptr);

    const Integration& integration() const { return m_integration; }
    QPushButton* control(integrations::CardControl control) const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* header();
    QWidget* controls();
    QWidget* connectionBlock();

    Integration m_integration;
    Options m_options;
    CardHandlers m_handlers;
    std::vector<std::pair<integrations::CardControl, QPointer<QPushButton>>> m_controls;
};

// The small outlined chip of one capability.
QWidget* capabilityChip(const QString& capability, QWidget* parent = nullptr);

} // namespace kv
