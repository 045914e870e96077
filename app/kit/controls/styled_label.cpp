#include "kit/controls/styled_label.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>
#include <array>

#include "theme/style_sheet.h"

namespace kv {

namespace {

// A label that remembers the heights its text takes at the last widths a layout asked about.
// One layout pass asks a wrapped label for its height and its least height at the same width,
// at every level of the boxes it sits in, and QLabel lays its text out anew for each (a page of
// wrapped hints spent a quarter of its making there). What the height depends on is compared at
// every question, so a change of text, font, wrapping, margins or frame is never answered from
// before; a change of style or font clears the heights too.
class MeasuredLabel final : public QLabel {
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override
    {
        Shape now = shape();
        if (!(now == m_shape)) {
            m_shape = std::move(now);
            m_count = 0;
        }
        for (int i = 0; i < m_count; ++i)
            if (m_heights[i].width == width)
                return m_heights[i].height;
        const int height = QLabel::heightForWidth(width);
        m_heights[m_next] = {width, height};
        m_next = (m_next + 1) % int(m_heights.size());
        m_count = std::min(m_count + 1, int(m_heights.size()));
        return height;
    }

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::Polish:
        case QEvent::ContentsRectChange:
        case QEvent::LayoutDirectionChange:
            m_count = 0;
            break;
        default:
            break;
        }
        return QLabel::event(event);
    }

private:
    struct Shape {
        QString text;
        QFont font;
        QMargins margins;
        qint64 pixmap = 0;
        int frame = 0;
        int margin = 0;
        int indent = 0;
        int alignment = 0;
        int format = 0;
        bool wrap = false;
        bool operator==(const Shape&) const = default;
    };
    Shape shape() const
    {
        return {text(),   font(),   contentsMargins(), pixmap().cacheKey(), frameWidth(),
                margin(), indent(), int(alignment()),  int(textFormat()),   wordWrap()};
    }
    struct Height {
        int width = 0;
        int height = 0;
    };
    mutable Shape m_shape;
    mutable std::array<Height, 4> m_heights{};
    mutable int m_count = 0;
    mutable int m_next = 0;
};

QLabel* finished(QLabel* label, const LabelLook& look)
{
    if (look.weight)
        weightedLabel(label, *look.weight);
    if (look.pixels) {
        QFont font = label->font();
        font.setPixelSize(*look.pixels);
        label->setFont(font);
    }
    if (look.wrap)
        label->setWordWrap(true);
    if (look.selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (look.align)
        label->setAlignment(look.align);
    if (look.width > 0)
        label->setFixedWidth(look.width);
    if (!look.name.isEmpty())
        label->setObjectName(look.name);
    if (look.tone)
        setTextTone(label, *look.tone);
    if (look.colour)
        setTextColour(label, *look.colour);
    return label;
}

} // namespace

QLabel* textLabel(const QString& text, const LabelLook& look)
{
    auto* label = new MeasuredLabel(text, look.parent);
    label->setTextFormat(Qt::PlainText);
    return finished(label, look);
}

QLabel* styledLabel(const QString& text, const QFont& font, const LabelLook& look)
{
    auto* label = new MeasuredLabel(text, look.parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return finished(label, look);
}

QLabel* styledLabel(const QString& text, TextStyle style, const LabelLook& look)
{
    return styledLabel(text, TextStyles::font(style), look);
}

QLabel* weightedLabel(QLabel* label, QFont::Weight weight)
{
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

} // namespace kv
