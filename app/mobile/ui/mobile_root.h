#pragma once
// The phone layout's two roots, shown by the shell in place of its desktop screens: the sign-in
// screen framed with a band of saved accounts entered with one tap, and, once signed in, the home
// of the open account, made anew whenever another account opens. Both lie under the privacy
// cover, which hides them while the window is out of the foreground.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

#include "mobile/ui/home_entry.h"
#include "shell/feature_registry.h"

class QHBoxLayout;
class QLabel;
class QStackedLayout;

namespace kv {

class MobileFrame;

// Lies over the whole of its parent while the cover is on: a dark veil and the brand mark.
class MobilePrivacyCover : public QWidget {
    Q_OBJECT
public:
    MobilePrivacyCover(MobileFrame& frame, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

class MobileLoginFrame : public QWidget {
    Q_OBJECT
public:
    MobileLoginFrame(MobileFrame& frame, ApiClient& api, QWidget* signIn, QWidget* parent = nullptr);
    // The chips of the band, one per account entered without a password (none: no band).
    QList<QWidget*> chips() const;
    QWidget* band() const { return m_band; }

private:
    void rebuild();
    void enter(const QString& id, const QString& email);

    MobileFrame& m_frame;
    ApiClient& m_api;
    QWidget* m_band = nullptr;
    QHBoxLayout* m_chips = nullptr;
    QStringList m_shown;
    bool m_rebuilt = false;
};

class MobileRoot : public QWidget {
    Q_OBJECT
public:
    MobileRoot(MobileFrame& frame, ApiClient& api, const ScreenArguments& arguments, QWidget* parent = nullptr);
    ~MobileRoot() override;
    // "mobile-home-" and the open account (else the signed-in user, else "new").
    QString homeKey() const { return m_key; }
    QWidget* home() const { return m_home; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void renew();
    QString keyNow() const;

    MobileFrame& m_frame;
    ApiClient& m_api;
    ScreenArguments m_arguments;
    QStackedLayout* m_stack = nullptr;
    QPointer<QWidget> m_home;
    QString m_key;
};

} // namespace kv
