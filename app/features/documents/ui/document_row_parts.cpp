/*
 * Builds the small pieces a document row or grid is assembled from: mark icons, icon buttons,
 * painted glyphs, selection checks and a warning mark. Each widget factory returns a plain base
 * pointer, so callers need not know the concrete class, and the Qt parent owns the result; with a
 * null parent the caller must delete it. Nothing is kept between calls.
 */
#include "features/documents/ui/document_row_parts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "kit/controls/kit_style.h"
#include "features/documents/ui/third_party_warning.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "features/documents/ui/select_all_header.h"
#include "kit/selection/selection_check.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "util/async.h"
#include "util/doc_selection.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// An icon painted in a palette role or a colour, asked again at every paint so that it
// follows the theme.
class RowPartsGlyph : public QWidget {
public:
    RowPartsGlyph(QStringView name, std::function<QColor()> colour, int size, QWidget* parent)
        : QWidget(parent), m_name(name.toString()), m_colour(std::move(colour)), m_size(size)
    {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    void setName(QStringView name)
    {
        m_name = name.toString();
        update();
    }

protected:
    // The colour callback runs here, long after construction, so it must not be empty and whatever
    // it captures must outlive the widget.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        drawIcon(p, QRectF(rect()), m_name, m_colour());
    }

private:
    QString m_name;
    std::function<QColor()> m_colour;
    int m_size;
};

} // namespace

QIcon rowMarkIcon(RowMarkKind kind)
{
    switch (kind) {
    case RowMarkKind::overdue:
        return makeIcon(icon::schedule, PaletteRole::error);
    case RowMarkKind::duplicate:
        return makeIcon(icon::difference, PaletteRole::warning);
    case RowMarkKind::pending:
        return makeIcon(icon::pendingActions, PaletteRole::warning);
    case RowMarkKind::thirdPartyWarning:
        return makeIcon(icon::warningAmber, PaletteRole::warning);
    // These kinds have no icon and fall through to the null QIcon below, so callers can test the
    // result with isNull().
    case RowMarkKind::none:
    case RowMarkKind::mutedStruck:
        break;
    }
    return {};
}

// An empty action gives a disabled button in muted ink, even when a colour is passed. With an
// action, the given colour wins and accent is the fallback.
QAbstractButton* makeRowIconButton(QStringView iconName, int box, int iconSize, const QString& tooltipKey,
                                   std::function<void()> action, QWidget* parent, std::optional<QColor> colour)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFixedSize(box, box);
    b->setIconSize(QSize(iconSize, iconSize));
    // Clicking the button leaves keyboard focus where it was, and Tab skips it.
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip(Strings::of(tooltipKey));
    b->setAccessibleName(b->toolTip());
    // Read before the action is moved into the lambda below, since a moved-from std::function can
    // no longer be relied on to tell.
    const bool enabled = bool(action);
    b->setIcon(!enabled ? makeIcon(iconName, PaletteRole::inkMuted)
               : colour ? makeIcon(iconName, *colour)
                        : makeIcon(iconName, PaletteRole::accent));
    b->setEnabled(enabled);
    if (enabled) {
        b->setCursor(Qt::PointingHandCursor);
        // The button is also the context object, so the connection and the captured action go away
        // with it.
        QObject::connect(b, &QToolButton::clicked, b, [action = std::move(action)] { action(); });
    }
    return b;
}

QWidget* makeRowGlyph(QStringView iconName, std::function<QColor()> colour, int size, QWidget* parent)
{
    return new RowPartsGlyph(iconName, std::move(colour), size, parent);
}

QWidget* makeRowSelectionCheck(DocSelection& selection, const QString& key, int size, QWidget* parent)
{
    return new SelectionCheck(selection, key, size, parent);
}

QWidget* makeGridSelectAllHeader(DocSelection& selection, QWidget* parent)
{
    return new SelectAllHeader(selection, parent);
}

QWidget* makeThirdPartyWarningMark(const ThirdPartyWarning& warning, int size, QWidget* parent)
{
    auto* mark = new ThirdPartyWarningIcon(warning, size, parent);
    mark->setObjectName(u"thirdPartyWarning"_s);
    return mark;
}

void runRowAction(std::function<QCoro::Task<void>()> action, const QString& what) { launch(std::move(action), what); }

} // namespace kv
