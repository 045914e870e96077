#include "features/imports/ui/import_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/documents/logic/import_files.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The theme's own status colours: fixed dark shades stay unreadable on a dark page.
QColor panelErrorColour() { return ThemeHub::instance().palette().error(); }

QColor panelPhaseColour(const QString& phase)
{
    const Palette& pal = ThemeHub::instance().palette();
    if (phase == u"error"_s || phase == u"duplicate"_s)
        return pal.error();
    if (phase == u"ready"_s || phase == u"validated"_s || phase == u"merged"_s)
        return pal.success();
    if (phase == u"needs_review"_s)
        return pal.warning();
    return pal.accent();
}

} // namespace

QString importItemSubtitle(const ImportBatchItem& item)
{
    const QString phase = item.phase();
    const auto& imp = item.documentImport;
    if (phase == u"error"_s) {
        if (item.error)
            return *item.error;
        if (imp && imp->error && !imp->error->isEmpty())
            return *imp->error;
        return Strings::of(u"imports.analysis_failed"_s);
    }
    if (phase == u"duplicate"_s) {
        QString name;
        if (imp && imp->bestDuplicate())
            name = imp->bestDuplicate()->shortLabel();
        else if (imp && imp->duplicateOfImportId)
            name = u"#"_s + QString::number(*imp->duplicateOfImportId);
        return Strings::of(u"imports.duplicate_of"_s, {{u"name"_s, name}});
    }
    if (phase == u"ready"_s || phase == u"needs_review"_s) {
        QStringList parts;
        if (imp && imp->extracted) {
            const ExtractedDocument& x = *imp->extracted;
            if (x.counterparty.name && !x.counterparty.name->isEmpty())
                parts << *x.counterparty.name;
            if (x.number && !x.number->isEmpty())
                parts << *x.number;
            const Decimal gross = x.totals.gross.toDecimal();
            if (!gross.isZero())
                // In the user's number format, like every amount the documents tab shows.
                parts << formatAmount(gross, AppPreferences::instance().current().numberFormat,
                                      AppLocale::instance().code.value())
                             + u' ' + x.currency;
        }
        if (phase == u"needs_review"_s && imp && !imp->warnings.isEmpty())
            parts << Strings::of(u"imports.warning."_s + imp->warnings.first());
        return parts.isEmpty() ? Strings::of(u"imports.ready_hint"_s) : parts.join(u" · "_s);
    }
    if (phase == u"validated"_s)
        return Strings::of(imp && imp->brevalundLockedAt ? u"imports.validated_locked_hint"_s
                                                         : u"imports.validated_hint"_s);
    if (phase == u"merged"_s)
        return Strings::of(u"imports.status.merged"_s);
    return Strings::of(u"imports.step."_s + item.step());
}

ImportPanel::ImportPanel(ImportBatchController& controller, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_callbacks(std::move(callbacks))
{
    setObjectName(u"importPanel"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(u"importPanelTitle"_s);
    QFont bold = m_title->font();
    bold.setWeight(QFont::DemiBold);
    m_title->setFont(bold);
    m_counts = new QLabel(this);
    m_counts->setObjectName(u"importPanelCounts"_s);
    titles->addWidget(m_title);
    titles->addWidget(m_counts);
    header->addLayout(titles, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(u"importPanelClose"_s);
    m_close->setIcon(makeIcon(icon::close, PaletteRole::ink));
    m_close->setAutoRaise(true);
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (!m_controller.isBusy() && m_callbacks.onClose)
            m_callbacks.onClose();
    });
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"importPanelProgress"_s);
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    column->addWidget(m_progress);

    m_rows = new QWidget(this);
    m_rowColumn = new QVBoxLayout(m_rows);
    m_rowColumn->setContentsMargins(0, 0, 0, 0);
    m_rowColumn->setSpacing(2);
    column->addWidget(m_rows);

    connect(&m_controller, &ImportBatchController::changed, this, &ImportPanel::sync);
    sync();
}

QWidget* ImportPanel::rowOf(int itemId) const
{
    return m_rows->findChild<QWidget*>(u"importRow:"_s + QString::number(itemId), Qt::FindDirectChildrenOnly);
}

void ImportPanel::sync()
{
    const int count = int(m_controller.items().size());
    const bool busy = m_controller.isBusy();
    m_title->setText(Strings::of(busy ? u"imports.panel_title"_s : u"imports.panel_done_title"_s,
                                 {{u"count"_s, QString::number(count)}}));
    m_counts->setText(Strings::of(u"imports.count_done"_s) + u' ' + QString::number(m_controller.doneCount()) + u"   "_s
                      + Strings::of(u"imports.count_running"_s) + u' ' + QString::number(m_controller.runningCount())
                      + u"   "_s + Strings::of(u"imports.count_errors"_s) + u' '
                      + QString::number(m_controller.errorCount()));
    m_progress->setValue(int(m_controller.progress() * 1000 + 0.5));
    m_close->setEnabled(!busy);
    m_close->setToolTip(Strings::of(busy ? u"imports.close_busy"_s : u"imports.close_panel"_s));

    while (QLayoutItem* old = m_rowColumn->takeAt(0)) {
        if (QWidget* w = old->widget())
            w->deleteLater();
        delete old;
    }
    QStringList phases;
    for (const auto& item : m_controller.items()) {
        m_rowColumn->addWidget(makeRow(item));
        // A running file also names its step, so a reader of the log can follow the analysis.
        phases << item->name + u'=' + item->phase() + (item->isRunning() ? u'/' + item->step() : QString());
    }
    qCDebug(lcUi).noquote() << "imports panel" << count << "done" << m_controller.doneCount() << "running"
                            << m_controller.runningCount() << "errors" << m_controller.errorCount() << "progress"
                            << m_progress->value() << "rows" << phases.join(u',');
}

QWidget* ImportPanel::makeRow(const ImportBatchItemPtr& item)
{
    auto* row = new QWidget(m_rows);
    row->setObjectName(u"importRow:"_s + QString::number(item->id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel(item->name, row);
    name->setObjectName(u"importRowName"_s);
    name->setTextFormat(Qt::PlainText);
    QStringList under;
    if (item->size > 0)
        under << formatFileSize(item->size);
    under << importItemSubtitle(*item);
    auto* subtitle = new QLabel(under.join(u" · "_s), row);
    subtitle->setObjectName(u"importRowSubtitle"_s);
    subtitle->setTextFormat(Qt::PlainText);
    const QString phase = item->phase();
    if (phase == u"error"_s)
        subtitle->setStyleSheet(u"color: %1;"_s.arg(panelErrorColour().name()));
    texts->addWidget(name);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);

    auto* status = new QLabel(Strings::of(u"imports.status."_s + phase), row);
    status->setObjectName(u"importRowStatus"_s);
    status->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(panelPhaseColour(phase).name()));
    line->addWidget(status);

    QPointer<ImportBatchController> controller(&m_controller);
    if (item->canReview() && m_callbacks.onReview) {
        auto* review = new QPushButton(Strings::of(u"imports.review"_s), row);
        review->setObjectName(u"importRowReview"_s);
        connect(review, &QPushButton::clicked, this, [this, item] { m_callbacks.onReview(item); });
        line->addWidget(review);
    }
    if (phase == u"error"_s) {
        auto* retry = new QToolButton(row);
        retry->setObjectName(u"importRowRetry"_s);
        retry->setIcon(makeIcon(icon::refresh, PaletteRole::inkMuted));
        retry->setAutoRaise(true);
        retry->setToolTip(Strings::of(u"imports.retry"_s));
        retry->setEnabled(!item->removing);
        connect(retry, &QToolButton::clicked, this, [controller, item] {
            if (controller)
                launch(controller->retry(item), u"imports: retry"_s);
        });
        line->addWidget(retry);
    }
    if (!item->isRunning()) {
        const bool hide = phase == u"validated"_s || phase == u"merged"_s;
        auto* remove = new QToolButton(row);
        remove->setObjectName(u"importRowRemove"_s);
        // Drawn from the icon font: an emoji needs a font the desktop may not have.
        remove->setIcon(makeIcon(hide ? icon::close : icon::deleteOutline, PaletteRole::inkMuted));
        remove->setAutoRaise(true);
        remove->setToolTip(Strings::of(hide ? u"imports.hide"_s : u"imports.remove"_s));
        remove->setEnabled(!item->removing);
        connect(remove, &QToolButton::clicked, this, [controller, item] {
            if (controller)
                launch(controller->remove(item), u"imports: remove"_s);
        });
        line->addWidget(remove);
    }
    return row;
}

} // namespace kv
