/*
 * Draws one revision as a row that can unfold to its field changes, and starts its revert. The
 * constructor builds the row and an empty, closed area below it; the grid of old and new values is
 * built at the first unfolding and then kept. A click on the row leads to setExpanded, which
 * animates the area's maximum height between zero and the grid's height. The revert button runs
 * the shared confirmation and, if it reports success, the callback the owner gave.
 */
#include "features/books/ui/history_revision_tile.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "features/books/logic/history_labels.h"
#include "features/books/ui/history_revert.h"
#include "features/books/ui/history_widgets.h"
#include "kit/controls/buttons.h"
#include "kit/controls/motion.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Length of the unfolding in milliseconds before Motion::of adapts it; a result of zero or less
// makes setExpanded jump to the end state.
constexpr int kTileUnfoldMs = 240;

// Joins the known facts and leaves out the missing ones, so no separator stands alone: with
// neither actor nor device the line reads "time · origin".
QString tileMetaLine(const HistoryRevision& revision, const QString& zone)
{
    QStringList parts;
    if (const auto at = revisionTime(revision))
        parts << dateTimeFormat(zone).format(*at);
    // A missing or empty actor name falls back to the user name, and without that the part is left
    // out.
    const QString actor = revision.actorName && !revision.actorName->isEmpty() ? *revision.actorName
                                                                               : revision.userName.value_or(QString());
    if (!actor.isEmpty())
        parts << actor;
    if (revision.deviceName)
        parts << *revision.deviceName;
    if (const QString origin = originLabel(revision.origin); !origin.isEmpty())
        parts << origin;
    return parts.join(u" · "_s);
}

QString tileChangedFields(const HistoryRevision& revision)
{
    QStringList labels;
    for (const HistoryChange& change : revision.changes)
        labels << change.label;
    return labels.join(u", "_s);
}

} // namespace

RevisionTile::RevisionTile(HistoryRevision revision, ApiClient& api, DossierToken company,
                           std::function<void()> afterRevert, bool showMeta, QString zone, QWidget* parent)
    : QWidget(parent), m_revision(std::move(revision)), m_api(api), m_company(std::move(company)),
      m_afterRevert(std::move(afterRevert))
{
    // The parameters have been moved into the members, so the body has to read m_revision and not
    // `revision`.
    setObjectName(u"revisionTile"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Every part is made in its parent: a tree made apart and laid in afterwards takes the
    // application's style sheet again at each level it is inserted at.
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 8, 8);
    line->setSpacing(10);

    auto* badgeBox = new QWidget(row);
    // The badge sits in a box of fixed width so that the texts of all tiles start at the same
    // place, however long the action's label is.
    badgeBox->setFixedWidth(HistoryWidths::actionBadge);
    auto* badgeLayout = new QHBoxLayout(badgeBox);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    auto* badge =
        new StatusBadge(actionLabel(m_revision.action), actionRole(actionTone(m_revision.action)), {}, false, badgeBox);
    badge->setObjectName(u"actionBadge"_s);
    badgeLayout->addWidget(badge, 0, Qt::AlignLeft | Qt::AlignVCenter);
    line->addWidget(badgeBox);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    // The space after the type is part of its text because the title row has no spacing of its
    // own.
    auto* type = mutedLabel(resourceLabel(m_revision.subjectType) + u' ', u"subjectType"_s, TextStyle::bodyMedium, row);
    titleRow->addWidget(type);
    auto* subject = new ElidedLabel(revisionSubject(m_revision), row);
    subject->setObjectName(u"subjectLabel"_s);
    QFont bold = subject->font();
    bold.setBold(true);
    subject->setFont(bold);
    titleRow->addWidget(subject, 1);
    texts->addLayout(titleRow);
    // The second line holds either the meta facts or the names of the changed fields. With the
    // meta line off and no changes there is none, and m_changes stays null unless the fields are
    // shown.
    if (showMeta) {
        auto* meta = mutedLabel(tileMetaLine(m_revision, zone), u"metaLine"_s, TextStyle::bodySmall, row);
        texts->addWidget(meta);
    } else if (expandable()) {
        auto* fields = new ElidedLabel(tileChangedFields(m_revision), row);
        fields->setObjectName(u"changedFields"_s);
        fields->setFont(TextStyles::font(TextStyle::bodySmall));
        setTextColour(fields, mutedInk());
        texts->addWidget(fields);
        m_changes = fields; // hidden while unfolded
    }
    line->addLayout(texts, 1);

    // Only a tile with changes gets a chevron. setExpanded uses m_chevron without a null test and
    // relies on its own check of expandable() for that.
    if (expandable()) {
        m_chevron = new QLabel(row);
        m_chevron->setObjectName(u"chevron"_s);
        setIconPixmap(m_chevron, icon::expandMore, PaletteRole::inkMuted, 18);
        line->addWidget(m_chevron);
        setCursor(Qt::PointingHandCursor);
    }

    m_revert = makeButton(u"revertRevision"_s, ButtonVariant::Text, row);
    m_revert->setText(Strings::of(u"history.revert"_s));
    m_revert->setIcon(makeIcon(icon::undo, PaletteRole::warning));
    // A revision that cannot be reverted keeps its button, switched off, with the service's reason
    // as its tooltip or a general text if none came.
    m_revert->setEnabled(m_revision.canRevert);
    if (!m_revision.canRevert)
        m_revert->setToolTip(m_revision.revertBlockedReason.value_or(Strings::of(u"history.revert_unavailable"_s)));
    connect(m_revert, &QPushButton::clicked, this, [this] { launch(revert(), u"history revert"_s); });
    line->addWidget(new RequiresConnection(m_revert, row));
    outer->addWidget(row);

    // The area starts hidden and at height zero, which matches m_expanded being false. Its empty
    // layout is the sign that the changes have not been built yet.
    m_area = new QWidget(this);
    m_area->setObjectName(u"changesArea"_s);
    m_area->setMaximumHeight(0);
    m_area->setVisible(false);
    auto* areaLayout = new QVBoxLayout(m_area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_area);
}

// One grid row for each change: label, old value, arrow, new value. The parent is m_area, and
// setExpanded puts the box into that area's layout.
QWidget* RevisionTile::buildChanges()
{
    auto* box = new QWidget(m_area);
    box->setObjectName(u"changes"_s);
    // A child widget does not paint its Window colour unless this is on, and the tint set below
    // would not show.
    box->setAutoFillBackground(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, roleColour(ThemeHub::instance().palette(), PaletteRole::background));
    box->setPalette(pal);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(HistoryWidths::changeIndent, 6, 12, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    int rowIndex = 0;
    for (const HistoryChange& change : m_revision.changes) {
        auto* label = mutedLabel(change.label, u"changeLabel"_s, TextStyle::bodySmall, box);
        label->setFixedWidth(HistoryWidths::changeLabel);
        grid->addWidget(label, rowIndex, 0);
        auto* before = mutedLabel(historyValueText(change.oldValue), u"oldValue"_s, TextStyle::bodySmall, box);
        // Only a value that existed is struck out; the text standing for a missing one stays
        // plain.
        if (change.oldValue.has_value()) {
            QFont struck = before->font();
            struck.setStrikeOut(true);
            before->setFont(struck);
        }
        grid->addWidget(before, rowIndex, 1);
        auto* arrow = new QLabel(box);
        setIconPixmap(arrow, icon::arrowForward, PaletteRole::inkMuted, 14);
        grid->addWidget(arrow, rowIndex, 2);
        auto* after = textLabel(historyValueText(change.newValue), {.name = u"newValue"_s, .parent = box});
        QFont strong = TextStyles::font(TextStyle::bodySmall);
        strong.setBold(true);
        after->setFont(strong);
        grid->addWidget(after, rowIndex, 3);
        ++rowIndex;
    }
    grid->setColumnStretch(3, 1);
    // After the loop rowIndex equals the number of changes: three changes fill rows 0 to 2 and the
    // version goes into row 3, across all four columns.
    if (m_revision.version) {
        auto* version = mutedLabel(Strings::of(u"history.version"_s, {{u"n"_s, QString::number(*m_revision.version)}}),
                                   u"version"_s, TextStyle::bodySmall, box);
        grid->addWidget(version, rowIndex, 0, 1, 4, Qt::AlignRight);
    }
    return box;
}

// Does nothing for a tile without changes or one already in the wanted state, so the code below
// always deals with a real switch.
void RevisionTile::setExpanded(bool expanded)
{
    if (!expandable() || expanded == m_expanded)
        return;
    m_expanded = expanded;
    setIconPixmap(m_chevron, expanded ? icon::expandLess : icon::expandMore, PaletteRole::inkMuted, 18);
    if (m_changes)
        m_changes->setVisible(!expanded);
    auto* layout = m_area->layout();
    if (expanded && layout->count() == 0)
        layout->addWidget(buildChanges());
    // itemAt(0) is valid when unfolding because the box was added just above. Folding goes to zero
    // and does not ask for it.
    const int target = expanded ? layout->itemAt(0)->widget()->sizeHint().height() : 0;
    // Stopping leaves the area at the height it had reached, and the next run starts from there.
    if (m_animation)
        m_animation->stop();
    const int duration = Motion::of(kTileUnfoldMs);
    // The area has to be visible during folding as well, or it would vanish at once instead of
    // shrinking; it is hidden when the animation ends.
    m_area->setVisible(true);
    if (duration <= 0) {
        m_area->setMaximumHeight(target);
        m_area->setVisible(expanded);
        return;
    }
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setEasingCurve(Motion::standardCurve());
        connect(m_animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { m_area->setMaximumHeight(v.toInt()); });
        // The state is read when the animation ends, not when it is set up, so this one connection
        // serves both directions.
        connect(m_animation, &QVariantAnimation::finished, this, [this] { m_area->setVisible(m_expanded); });
    }
    m_animation->setDuration(duration);
    // A tile folded again while it is at 50 of 120 pixels shrinks from 50 to 0, without a jump to
    // full height first.
    m_animation->setStartValue(m_area->maximumHeight());
    m_animation->setEndValue(target);
    m_animation->start();
}

void RevisionTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && expandable())
        setExpanded(!m_expanded);
    QWidget::mouseReleaseEvent(event);
}

// The guard is tested before m_afterRevert is read, since the tile may be destroyed while the
// dialog or the request is open. The callback can lead to a reload that replaces this tile, so no
// member should be used after it.
QCoro::Task<void> RevisionTile::revert()
{
    QPointer<RevisionTile> self(this);
    const bool done = co_await confirmAndRevert(this, m_api, m_company, RevertTarget::ofRevision(m_revision));
    if (done && self && m_afterRevert)
        m_afterRevert();
}

} // namespace kv
