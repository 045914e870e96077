#pragma once
// The coloured chip that names a journal: its colour follows the journal's type, and a
// financial journal whose bank account is known shows the bank's badge and colour. The books
// and the documents inbox both show it.
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

#include "util/bank_branding.h"

class QPainter;

namespace kv {

class JournalChip : public QWidget {
    Q_OBJECT
public:
    JournalChip(const QString& label, const QString& journalType,
                const std::optional<QString>& accountNumber = std::nullopt,
                const std::optional<QString>& accountLabel = std::nullopt, QWidget* parent = nullptr);

    // The chip's colour (ARGB) and the bank brand shown, from the journal's type and bank account.
    struct Look {
        quint32 argb = 0;
        std::optional<BankBrand> brand;
    };
    static Look lookFor(const QString& journalType, const std::optional<QString>& accountNumber,
                        const std::optional<QString>& accountLabel);
    const Look& look() const { return m_look; }
    QSize sizeHint() const override;

    // The chip drawn where no widget fits (a cell of the data grid): `chipSize` is what it needs,
    // `paint` draws it at the top left of `at`.
    static QSize chipSize(const QString& label, const Look& look);
    static void paint(QPainter& p, const QPoint& at, const QString& label, const Look& look);

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    QRectF badgeRect() const;
    QString m_label;
    Look m_look;
};

} // namespace kv
