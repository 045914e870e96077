#include "features/documents/ui/document_row_parts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "features/documents/logic/doc_selection.h"
#include "kit/controls/kit_style.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "util/async.h"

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

// Stand-in for the row selection's own check box until it joins this branch: the same look and
// the same call (handleCheck with the click's modifiers).
class RowPartsCheck : public QWidget {
public:
    RowPartsCheck(DocSelection& selection, QString key, int size, QWidget* parent)
        : QWidget(parent), m_selection(selection), m_key(std::move(key)), m_size(size)
    {
        setObjectName(u"selectionCheck"_s);
        setFixedSize(size + kRowPartsCheckGap, size);
        setCursor(Qt::PointingHandCursor);
        setToolTip(Strings::of(u"batch.select_row"_s));
        connect(&selection, &DocSelection::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const bool on = m_selection.contains(m_key);
        drawIcon(p, QRectF(0, 0, m_size, m_size), on ? icon::checkBox : icon::checkBoxOutlineBlank,
                 on ? PaletteRole::accent : PaletteRole::inkMuted);
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_selection.handleCheck(m_key, e->modifiers());
        e->accept();
    }

private:
    static constexpr int kRowPartsCheckGap = 10;
    DocSelection& m_selection;
    QString m_key;
    int m_size;
};

// Stand-in for the grid's select-all cell until the row selection's own joins this branch.
class RowPartsSelectAll : public QWidget {
public:
    RowPartsSelectAll(DocSelection& selection, QWidget* parent) : QWidget(parent), m_selection(selection)
    {
        setObjectName(u"selectAllHeader"_s);
        setCursor(Qt::PointingHandCursor);
        connect(&selection, &DocSelection::changed, this, [this] {
            applyTip();
            update();
        });
        applyTip();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int size = std::min({kRowPartsSelectAllIcon, width(), height()});
        const QRectF box((width() - size) / 2.0, (height() - size) / 2.0, size, size);
        const QStringView name = m_selection.allVisibleSelected() ? icon::checkBox
                                 : m_selection.count() == 0       ? icon::checkBoxOutlineBlank
                                                                  : icon::indeterminateCheckBox;
        drawIcon(p, box, name, PaletteRole::inkMuted);
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_selection.toggleAllVisible();
        e->accept();
    }

private:
    static constexpr int kRowPartsSelectAllIcon = 16;
    void applyTip()
    {
        setToolTip(Strings::of(m_selection.allVisibleSelected() ? u"batch.unselect_all"_s : u"batch.select_all"_s));
    }
    DocSelection& m_selection;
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
    case RowMarkKind::none:
    case RowMarkKind::mutedStruck:
        break;
    }
    return {};
}

QAbstractButton* makeRowIconButton(QStringView iconName, int box, int iconSize, const QString& tooltipKey,
                                   std::function<void()> action, QWidget* parent, std::optional<QColor> colour)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFixedSize(box, box);
    b->setIconSize(QSize(iconSize, iconSize));
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip(Strings::of(tooltipKey));
    b->setAccessibleName(b->toolTip());
    const bool enabled = bool(action);
    b->setIcon(!enabled ? makeIcon(iconName, PaletteRole::inkMuted)
               : colour ? makeIcon(iconName, *colour)
                        : makeIcon(iconName, PaletteRole::accent));
    b->setEnabled(enabled);
    if (enabled) {
        b->setCursor(Qt::PointingHandCursor);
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
    return new RowPartsCheck(selection, key, size, parent);
}

QWidget* makeGridSelectAllHeader(DocSelection& selection, QWidget* parent)
{
    return new RowPartsSelectAll(selection, parent);
}

QWidget* makeThirdPartyWarningMark(const ThirdPartyWarning& warning, int size, QWidget* parent)
{
    auto* mark = new RowPartsGlyph(
        icon::warningAmber, [] { return Palette::current().warning(); }, size, parent);
    mark->setObjectName(u"thirdPartyWarning"_s);
    mark->setToolTip(Strings::of(u"documents.warning."_s + warning.code));
    return mark;
}

void runRowAction(std::function<QCoro::Task<void>()> action, const QString& what) { launch(std::move(action), what); }

} // namespace kv
