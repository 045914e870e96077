/*
 * Paints one document as a card with a header row and a scrolling body. The constructor makes both
 * containers once, and every rebuild empties and refills them from the stored record. Signals from
 * the tab's state never touch the widgets directly: they are compared with the last snapshot of
 * inputs, or with the record's id, and what passes queues a single rebuild on the event loop.
 * Placement also decides whether the card is painted with rounded or square corners.
 */
#include "features/documents/ui/document_sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/documents/logic/document_details_rules.h"
#include "features/documents/ui/document_actions.h"
#include "features/documents/ui/document_details.h"
#include "kit/controls/journal_chip.h"
#include "kit/icons/icon.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// One line of text, cut with an ellipsis when the header is narrow.
class SheetTitle : public QWidget {
public:
    SheetTitle(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text))
    {
        setObjectName(u"sheetTitle"_s);
        setFont(TextStyles::titleMedium());
        // Ignored lets the layout squeeze the title below its size hint; with a policy that
        // honoured the hint, a long title would push the badge and close button out instead of
        // being cut.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Assistive tools get the whole title even while the painted one ends in an ellipsis.
        setAccessibleName(m_text);
        connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(ThemeHub::instance().palette().ink());
        // The cut is worked out at each paint from the current width, so a resize needs no extra
        // bookkeeping.
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
};

} // namespace

DocumentSheet::DocumentSheet(DocumentActions& actions, ImportedDocument document, QWidget* parent)
    : QWidget(parent), m_actions(actions), m_document(std::move(document))
{
    setObjectName(u"documentSheet"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    m_header = new QWidget(this);
    m_header->setObjectName(u"sheetHeader"_s);
    column->addWidget(m_header);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"sheetBody"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    DocumentsState& state = m_actions.state();
    // Fires for changes anywhere in the tab, hence the filter in onStateChanged.
    connect(&state, &DocumentsState::changed, this, &DocumentSheet::onStateChanged);
    connect(&state, &DocumentsState::documentReplaced, this, [this](const ImportedDocument& updated) {
        // Only a fresh copy of this very document; the sheet never follows another record.
        if (updated.id != m_document.id)
            return;
        m_document = updated;
        scheduleRebuild();
    });
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    // Built at once and not through scheduleRebuild, so details() is set when the constructor
    // returns. The header and scroll area must exist by now.
    rebuild();
}

QSize DocumentSheet::sizeHint() const { return {kMaxWidth, kMaxHeight}; }

QRect DocumentSheet::placeIn(const QRect& area)
{
    // Narrow windows give the sheet the whole window.
    m_fullWindow = Responsive::isPhoneWidth(area.width());
    if (m_fullWindow)
        return area;
    // An area of 1400 by 900 at the origin gives 1100 by 700 at 150, 100. Below the maximum the
    // insets decide: with 40 at each side, a width of 1000 leaves 920.
    const int width = std::min(kMaxWidth, area.width() - 2 * Insets::dialogH);
    const int height = std::min(kMaxHeight, area.height() - 2 * Insets::dialogV);
    return QRect(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height);
}

void DocumentSheet::paintEvent(QPaintEvent*)
{
    const Palette& pal = ThemeHub::instance().palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal.border(), 1));
    p.setBrush(pal.surface());
    const double radius = m_fullWindow ? 0 : Radii::dialog;
    // The half-pixel inset centres the one-pixel pen inside the edge pixels, so the border stays
    // sharp and is not clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

DocumentSheet::Inputs DocumentSheet::currentInputs() const
{
    Inputs inputs;
    // Compared with this record's id, so work on another document leaves the snapshot equal.
    inputs.busy = m_actions.state().busyId() == m_document.id;
    inputs.running = m_actions.runningAction(m_document.id);
    // Only the ids count, in list order: an account added, removed or moved changes the snapshot,
    // a changed name alone does not.
    for (const Account& account : m_actions.state().accounts())
        inputs.accountIds.push_back(account.id);
    return inputs;
}

void DocumentSheet::onStateChanged()
{
    if (currentInputs() == m_inputs)
        return;
    scheduleRebuild();
}

void DocumentSheet::scheduleRebuild()
{
    // Several changes of one turn of the event loop make one rebuild, after the click or the
    // choice that caused them has been handled (its widget goes with the rebuild).
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // With the sheet as context, the pending call is dropped if the sheet is destroyed first. The
    // flag is cleared before rebuild, so a change arriving during it can queue another.
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        rebuild();
    });
}

void DocumentSheet::rebuild()
{
    // Taken on every rebuild, including one caused by a new copy of the record, so the next state
    // change is compared with what is on screen.
    m_inputs = currentInputs();
    // The header.
    delete m_header->layout();
    // Direct children only: deeper widgets are deleted with their parents, and a recursive list
    // would hold pointers already freed.
    for (QWidget* child : m_header->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    // A widget accepts one layout at a time, so the old one has to be deleted before this line.
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const QString typeLabel = docdetails::typeLabel(m_document.type);
    auto* chip = new JournalChip(typeLabel, m_document.journalType(), std::nullopt, std::nullopt, m_header);
    chip->setObjectName(u"journalChip"_s);
    row->addWidget(chip);
    row->addWidget(new SheetTitle(docdetails::sheetTitle(m_document), m_header), 1);
    QWidget* badge = DocumentActions::statusBadge(m_document.status, m_header);
    row->addWidget(badge);
    auto* close = new QToolButton(m_header);
    close->setObjectName(u"sheetClose"_s);
    close->setIcon(makeIcon(u"close", PaletteRole::inkMuted));
    close->setIconSize(QSize(IconSizes::barAction, IconSizes::barAction));
    close->setAutoRaise(true);
    close->setToolTip(Strings::of(u"common.close"_s));
    // The route is looked up at the click, not at the build; outside a navigator's route the click
    // does nothing.
    connect(close, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            if (Route* route = nav->routeOf(this))
                route->close();
    });
    row->addWidget(close);

    // The body, where the reader left it.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    auto* details = new DocumentDetails(m_actions, m_document);
    // Taking the old body out keeps setWidget from deleting it, so it lives until m_details points
    // to the new one. On the first build this is null, and deleting null does nothing.
    QWidget* old = m_scroll->takeWidget();
    m_scroll->setWidget(details);
    // The scroll area fills what it holds with the window colour; the sheet's card shows through.
    details->setAutoFillBackground(false);
    m_details = details;
    delete old;
    // The bar clamps the value to its range, so a shorter body ends up at its last position.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

} // namespace kv
