#include "kit/controls/label_elider.h"

#include "kit/controls/delayed_tip.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTextLayout>

#include <algorithm>

namespace kv {
namespace {

// A one-line label shows a text of several lines on one: a line break (of any kind) reads as
// a space, or the row would grow a second line the ellipsis never cuts.
QString oneLine(const QString& text)
{
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (const QChar breaker : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029), QChar(0x0b), QChar(0x0c)})
        line.replace(breaker, u' ');
    return line;
}

class LabelElider : public QObject {
public:
    static constexpr char name[] = "kvLabelElider";

    LabelElider(QLabel* label, int lines) : QObject(label), m_label(label), m_full(label->text()), m_lines(lines)
    {
        // Over several lines they are of its own making: the label breaks nothing itself.
        if (lines > 1)
            label->setWordWrap(false);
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
        const int width = std::max(0, m_label->width());
        const QString shown = m_lines <= 1 ? QFontMetrics(m_label->font()).elidedText(oneLine(m_full), Qt::ElideRight, width)
                                           : clampedToLines(oneLine(m_full), m_label->font(), width, m_lines);
        if (shown != m_label->text())
            m_label->setText(shown);
    }

    QLabel* m_label;
    QString m_full;
    int m_lines = 1;
};

// Widens a field to its hint each time what the hint's width depends on may have changed.
class HintKeeper : public QObject {
public:
    explicit HintKeeper(QLineEdit* field) : QObject(field), m_field(field)
    {
        field->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_field) {
            switch (event->type()) {
            case QEvent::Polish:
            case QEvent::FontChange:
            case QEvent::StyleChange:
            case QEvent::Show:
                fit();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    void fit()
    {
        const int need = widthShowingHint(m_field, 0);
        if (m_field->maximumWidth() < need)
            m_field->setMaximumWidth(need);
        if (m_field->minimumWidth() < need)
            m_field->setMinimumWidth(need);
    }

    QLineEdit* m_field;
};

} // namespace

ElidedLabel::ElidedLabel(QString text, QWidget* parent) : QLabel(parent), m_full(std::move(text))
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMinimumWidth(0);
    QLabel::setText(m_full);
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(oneLine(m_full)) + 2, fm.height()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

void ElidedLabel::setFullText(const QString& text)
{
    m_full = text;
    updateGeometry();
    cut();
}

void ElidedLabel::resizeEvent(QResizeEvent* e)
{
    QLabel::resizeEvent(e);
    cut();
}

void ElidedLabel::cut()
{
    const QString line = oneLine(m_full);
    const QString shown = fontMetrics().elidedText(line, Qt::ElideRight, width());
    QLabel::setText(shown);
    // A tip of the owner's own (a delayed one) already names the text.
    if (!findChild<DelayedTip*>(QString(), Qt::FindDirectChildrenOnly))
        setToolTip(shown == line ? QString() : m_full);
}

QString clampedToLines(const QString& text, const QFont& font, int width, int lines)
{
    if (width <= 0 || text.isEmpty())
        return text;
    QTextLayout layout(text, font);
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    layout.beginLayout();
    QStringList shown;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (i + 1 < lines) {
            shown << text.mid(line.textStart(), line.textLength()).trimmed();
            continue;
        }
        const QString rest = text.mid(line.textStart());
        shown << QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, width);
    }
    layout.endLayout();
    return shown.join(u'\n');
}

void elideToWidth(QLabel* label) { new LabelElider(label, 1); }

void elideToLines(QLabel* label, int lines) { new LabelElider(label, std::max(1, lines)); }

void setElidedText(QLabel* label, const QString& text)
{
    // The elider carries no meta-object of its own: found by its name.
    if (auto* elider = label->findChild<QObject*>(QString::fromLatin1(LabelElider::name), Qt::FindDirectChildrenOnly))
        static_cast<LabelElider*>(elider)->setFull(text);
    else
        label->setText(text);
}

void keepHintWhole(QLineEdit* field) { new HintKeeper(field); }

int widthShowingHint(QLineEdit* field, int wanted)
{
    // The field's size hint is room for 17 'x' and whatever surrounds its text (frame,
    // padding, margins, side icons): what surrounds the hint is that hint less those letters.
    field->ensurePolished();
    const QFontMetrics fm(field->font());
    const int around = field->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
    return std::max(wanted, around + fm.horizontalAdvance(field->placeholderText()) + 2);
}

} // namespace kv
