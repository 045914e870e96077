#include "kit/controls/label_elider.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace kv {
namespace {

class LabelElider : public QObject {
public:
    explicit LabelElider(QLabel* label) : QObject(label), m_label(label), m_full(label->text())
    {
        label->setMinimumWidth(0);
        label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
        if (!m_full.isEmpty())
            label->setToolTip(m_full);
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Resize) {
            const QString shown =
                QFontMetrics(m_label->font()).elidedText(m_full, Qt::ElideRight, std::max(0, m_label->width()));
            if (shown != m_label->text())
                m_label->setText(shown);
        }
        return false;
    }

private:
    QLabel* m_label;
    QString m_full;
};

} // namespace

void elideToWidth(QLabel* label) { new LabelElider(label); }

} // namespace kv
