/*
 * Shows the revisions of one record in a dialog, placed by the navigator found from the caller's
 * widget. showSubjectHistory builds the content, fits it to the room the navigator has and waits
 * until the dialog closes. The content keeps one live query: the constructor runs it, the results
 * view turns its answer into a column of tiles, and the same query runs again on a retry or after
 * a tile's revert. The close button ends the route that holds the content.
 */
#include "features/books/ui/history_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/books/ui/history_revision_tile.h"
#include "features/books/ui/history_widgets.h"
#include "kit/controls/live_results.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/history.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "util/live_query.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The dialog's content: the title row, a rule and the record's revisions.
class SubjectHistory : public QWidget {
public:
    SubjectHistory(ApiClient& api, DossierToken company, QString resource, std::int64_t id, const QString& label,
                   QString zone)
        : m_api(api), m_company(std::move(company)), m_zone(std::move(zone))
    {
        setObjectName(u"subjectHistory"_s);
        const QString path = resource;
        // The query can run this function again long after the constructor has returned, so
        // company, path and id are held by value and only the client by reference. A coroutine
        // lambda reads its captures from the closure, so the closure must live as long as a fetch
        // is under way.
        m_query = new LiveQuery<HistoryPage>(
            [&api, company = m_company, path, id]() -> QCoro::Task<HistoryPage> {
                co_return co_await api.history().subjectHistory(company, path, id);
            },
            {}, this);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        auto* header = new QWidget;
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(16, 10, 8, 10);
        row->setSpacing(8);
        auto* iconLabel = new QLabel;
        setIconPixmap(iconLabel, icon::history, PaletteRole::accent, 20);
        row->addWidget(iconLabel);
        auto* title = new ElidedLabel(Strings::of(u"history.of"_s, {{u"name"_s, label}}));
        title->setObjectName(u"subjectHistoryTitle"_s);
        title->setFont(TextStyles::font(TextStyle::titleMedium));
        row->addWidget(title, 1);
        auto* close = new QToolButton;
        close->setObjectName(u"closeHistory"_s);
        close->setAutoRaise(true);
        close->setIcon(makeIcon(icon::close, PaletteRole::inkMuted));
        close->setToolTip(Strings::of(u"common.close"_s));
        // The navigator is looked up at the click because the content has no parent while it is
        // being constructed. If there is no navigator or route, the click does nothing.
        connect(close, &QToolButton::clicked, this, [this] {
            if (auto* nav = Navigator::of(this))
                if (Route* route = nav->routeOf(this))
                    route->close();
        });
        row->addWidget(close);
        column->addWidget(header);
        column->addWidget(new Hairline);

        auto* results = new LiveResults<HistoryPage>(
            m_query, [this](const HistoryPage& page) { return buildList(page); },
            [q = QPointer(m_query)] {
                if (q)
                    q->run();
            });
        column->addWidget(results, 1);
        // The first run comes last, when the view that shows its progress and answer is in place.
        m_query->run();
    }
    // This body runs before the base class deletes the child objects, so the query is disposed of
    // while the widgets it feeds still exist.
    ~SubjectHistory() override { m_query->dispose(); }
    // The navigator centres a dialog at its preferred size.
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Radii::dialog, Radii::dialog);
        p.fillPath(path, roleColour(ThemeHub::instance().palette(), PaletteRole::surface));
    }

private:
    // Makes a new tree for each answer and leaves its ownership to the results view. Nothing
    // refers to `page` afterwards, since each tile takes its revision by value.
    QWidget* buildList(const HistoryPage& page)
    {
        if (page.data.empty()) {
            auto* empty = mutedLabel(Strings::of(u"history.empty"_s), u"historyEmpty"_s);
            empty->setAlignment(Qt::AlignCenter);
            return empty;
        }
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // A tile calls this after waiting for a revert, when the dialog and its query may be gone;
        // hence the guarded pointer.
        const auto rerun = [q = QPointer(m_query)] {
            if (q)
                q->run();
        };
        // Rules go between tiles only: three revisions get two.
        bool first = true;
        for (const HistoryRevision& revision : page.data) {
            if (!first)
                column->addWidget(new Hairline);
            first = false;
            // The meta line is on here because no day or operation header above the tile tells who
            // made the change and when.
            column->addWidget(new RevisionTile(revision, m_api, m_company, rerun, true, m_zone));
        }
        column->addStretch(1);
        scroll->setWidget(list);
        return scroll;
    }

    ApiClient& m_api;
    DossierToken m_company;
    QString m_zone;
    LiveQuery<HistoryPage>* m_query = nullptr;
};

} // namespace

// The strings and the token are taken by value so that they live in the coroutine's frame;
// `context` and `api` are not copied. Without a navigator it completes at once and shows nothing.
QCoro::Task<void> showSubjectHistory(QWidget* context, ApiClient& api, DossierToken dossier, std::int64_t recordId,
                                     QString resource, QString label, QString zone)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    auto* content = new SubjectHistory(api, dossier, resource, recordId, label, std::move(zone));
    const QSize room = navigator->size() - QSize(2 * Insets::dialogH, 2 * Insets::dialogV);
    // The floor applies first and the cap last: a room of 250 by 200 is raised to 320 by 240, then
    // held to the dialog's largest size. This must precede showDialog, because sizeHint answers
    // with the size set here.
    content->setFixedSize(std::min(HistoryWidths::dialogWidth, std::max(room.width(), 320)),
                          std::min(HistoryWidths::dialogHeight, std::max(room.height(), 240)));
    DialogOptions options;
    options.name = u"subject-history"_s;
    co_await navigator->showDialog(content, options);
}

} // namespace kv
