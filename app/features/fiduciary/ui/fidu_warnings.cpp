/*
 * Shows each message as an icon and a wrapping text line over a lightly tinted rounded box, in the
 * error or the warning colour. The messages and the error flag are set at construction, which
 * builds the lines from them; painting reads both again for the tint.
 */
#include "features/fiduciary/ui/fidu_warnings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "kit/controls/kit_style.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon_mark.h"
#include "kit/icons/icon_names.h"
#include "theme/palette.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kWarningIcon = 14;

} // namespace

FiduWarnings::FiduWarnings(QStringList messages, bool error, QWidget* parent)
    : QWidget(parent), m_messages(std::move(messages)), m_error(error)
{
    setObjectName(error ? u"fiduErrors"_s : u"fiduWarnings"_s);
    auto* column = new QVBoxLayout(this);
    // With no messages the widget is left at height 0 and hidden, and paintEvent draws no box for
    // it.
    if (m_messages.isEmpty()) {
        column->setContentsMargins(0, 0, 0, 0);
        setFixedHeight(0);
        hide();
        return;
    }
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);
    // Loops over the member, since the parameter was moved from in the initialiser list.
    for (const QString& message : m_messages) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(new IconMark(error ? icon::errorOutline : icon::warningAmber,
                                     error ? PaletteRole::error : PaletteRole::warning, kWarningIcon),
                        0, Qt::AlignTop);
        auto* text = styledLabel(message, TextStyle::bodySmall);
        text->setObjectName(u"fiduMessage"_s);
        text->setWordWrap(true);
        line->addWidget(text, 1);
        column->addLayout(line);
    }
}

void FiduWarnings::paintEvent(QPaintEvent*)
{
    if (m_messages.isEmpty())
        return;
    const Palette& palette = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(box, kit::withAlpha(m_error ? palette.error() : palette.warning(), 0.08));
}

} // namespace kv
