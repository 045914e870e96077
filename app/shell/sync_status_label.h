#pragma once
// The account menu's line about the synchronisation.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "offline/offline_texts.h"

namespace kv {

class OfflineHub;

// The status of the synchronisation as the account menu shows it: a dot and one line of text
// (syncStatusText), both in the colour of syncStatusTone. Follows the hub it is given, or reads
// as online without one.
class SyncStatusLabel : public QWidget {
    Q_OBJECT
public:
    explicit SyncStatusLabel(OfflineHub* hub, QWidget* parent = nullptr);

    static QString text(const SyncSnapshot& status) { return syncStatusText(status); }
    // The theme's colour of the tone: error, accent, success or warning.
    static QColor color(const SyncSnapshot& status) { return color(syncStatusTone(status)); }
    static QColor color(SyncStatusTone tone);

    const QString& shownText() const { return m_text; }
    QColor shownColour() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    SyncSnapshot current() const;

    QPointer<OfflineHub> m_hub;
    QString m_text;
};

} // namespace kv
