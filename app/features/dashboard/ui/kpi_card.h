#pragma once
// The key-figure card of the bookkeeping and closing views: a label, an amount that shrinks rather than
// being cut, and an optional caption. Rows of them are laid out by the kit's KpiRow.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

namespace kv {

class KpiCard : public QWidget {
    Q_OBJECT
public:
    KpiCard(const QString& label, const QString& value, const QString& caption = {},
            std::optional<QColor> valueColour = std::nullopt, QWidget* parent = nullptr);
    QString label() const { return m_label; }
    QString value() const { return m_value; }
    QString caption() const { return m_caption; }
    // The value's font, shrunk when needed so that it fits `width` on one line.
    static QFont valueFontFor(const QString& value, int width);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_label, m_value, m_caption;
    std::optional<QColor> m_valueColour; // ink when unset
};

} // namespace kv
