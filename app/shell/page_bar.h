#pragma once
// The bar at the top of a page pushed over the dossier list (the team, the firm's integrations,
// developer access): a back arrow and the back keys that leave the page, its title, the demo
// badge, the page's own actions, the language menu and a refresh button.
#include <QList>
#include <QString>

#include <functional>

class QHBoxLayout;
class QToolButton;
class QWidget;

namespace kv {

class Session;

// Closes `page`'s route when it is an open page above another one.
void leavePage(QWidget* page);

struct PageBar {
    QWidget* bar = nullptr;           // in the application bar's frame
    QHBoxLayout* row = nullptr;
    int actionsAt = 0;                // where later actions go: before the language menu
    QToolButton* refresh = nullptr;   // none without a refresh
};

// Without `refresh`, no refresh button; `refreshTip` is a text key.
PageBar makePageBar(QWidget* page, const QString& title, Session* session, const QList<QWidget*>& actions = {},
                    std::function<void()> refresh = {}, const QString& refreshTip = QStringLiteral("common.refresh"));

} // namespace kv
