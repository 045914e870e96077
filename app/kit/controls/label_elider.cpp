#include "kit/controls/label_elider.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace kv {
namespace {

class LabelElider : public QObject {
public:
    static constexpr char name[] = "kvLabelElider";

    explicit LabelElider(QLabel* label) : QObject(label), m_label(label), m_full(label->text())
    {
        setObjectName(QString::fromLatin1(name));
        label->setMinimumWidth(0);
        label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
        if (!m_full.isEmpty())
            label->setToolTip(m_full);
        label->installEventFilter(this);
    }

    void setFull(const QString& text)
    {
        m_full = text;
        m_label->setToolTip(m_full);
        cut();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Resize)
            cut();
        return false;
    }

private:
    void cut()
    {
        const QString shown =
            QFontMetrics(m_label->font()).elidedText(m_full, Qt::ElideRight, std::max(0, m_label->width()));
        if (shown != m_label->text())
            m_label->setText(shown);
    }

    QLabel* m_label;
    QString m_full;
};

} // namespace

void elideToWidth(QLabel* label) { new LabelElider(label); }

void setElidedText(QLabel* label, const QString& text)
{
    // The elider carries no meta-object of its own: found by its name.
    if (auto* elider = label->findChild<QObject*>(QString::fromLatin1(LabelElider::name), Qt::FindDirectChildrenOnly))
        static_cast<LabelElider*>(elider)->setFull(text);
    else
        label->setText(text);
}

} // namespace kv
