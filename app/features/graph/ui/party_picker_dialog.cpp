/*
 * Lets the user choose one third party and hands the choice to the coroutine that opened the
 * dialog. showPartyPicker puts the dialog on the navigator and waits, while the dialog loads the
 * parties once into m_parties and refill narrows them into m_shown at each edit. List rows and
 * m_shown keep the same order, since a pick is read from m_shown by position. The dialog does not
 * close itself: it emits picked or cancelled, and showPartyPicker pops it.
 */
#include "features/graph/ui/party_picker_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "features/graph/logic/graph_view_state.h"
#include "kit/controls/buttons.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/third_parties.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv::graph {

namespace {
constexpr int kPickerSide = 460;
}

PartyPickerDialog::PartyPickerDialog(ApiClient& api, DossierToken companyToken, QWidget* parent)
    : QWidget(parent), m_api(api), m_token(std::move(companyToken))
{
    setObjectName(u"graphPartyPicker"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    QLabel* title = styledLabel(Strings::of(u"graph.pick_party_title"_s), TextStyle::titleMedium);
    column->addWidget(title);
    m_field = new QLineEdit(this);
    m_field->setObjectName(u"graphPartySearch"_s);
    m_field->setPlaceholderText(Strings::of(u"graph.pick_party_search"_s));
    m_field->addAction(makeIcon(u"search", PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    m_field->setMaxLength(120);
    column->addWidget(m_field);
    m_spinner = new Spinner(24, this);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_list = new QListWidget(this);
    m_list->setObjectName(u"graphPartyList"_s);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->hide();
    column->addWidget(m_list, 1);
    m_empty = styledLabel(Strings::of(u"graph.pick_party_empty"_s), TextStyle::bodyMedium);
    m_empty->setObjectName(u"graphPartyEmpty"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    setTextColour(m_empty, ThemeHub::instance().palette().inkMuted());
    m_empty->hide();
    column->addWidget(m_empty, 1);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* cancel = makeButton(u"graphPartyCancel"_s, ButtonVariant::Text, this);
    cancel->setText(Strings::of(u"graph.cancel"_s));
    connect(cancel, &QPushButton::clicked, this, &PartyPickerDialog::cancelled);
    actions->addWidget(cancel);
    column->addLayout(actions);
    // The 48 is the column's left and right margins (24 each), so the content is 460 wide in a
    // dialog of 508 by 580.
    setFixedSize(kPickerSide + 48, kPickerSide + 120);

    connect(m_field, &QLineEdit::textEdited, this, &PartyPickerDialog::refill);
    // Before the parties have arrived, or when none match, m_shown is empty and Enter does
    // nothing.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (!m_shown.empty())
            Q_EMIT picked(m_shown.front());
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The row indexes m_shown directly, which holds because refill adds one item per entry, in
        // order.
        const int row = m_list->row(item);
        if (row >= 0 && row < static_cast<int>(m_shown.size()))
            Q_EMIT picked(m_shown[static_cast<std::size_t>(row)]);
    });
    // Runs from the event loop, after the constructor has returned; with `this` as context it is
    // dropped if the dialog goes first.
    QTimer::singleShot(0, this, [this] {
        m_field->setFocus();
        launch(loadParties(), u"graph parties"_s);
    });
}

QCoro::Task<void> PartyPickerDialog::loadParties()
{
    // The dialog can be destroyed while the request is pending, so this pointer is checked before
    // a member is used again.
    QPointer<PartyPickerDialog> self(this);
    std::vector<ThirdParty> parties;
    ApiClientThirdParties* client = &m_api.thirdParties();
    // A copy in the coroutine's own frame, which outlives the dialog if need be.
    const DossierToken token = m_token;
    try {
        parties = co_await client->thirdParties(token);
    } catch (const std::exception&) {
        // A list that cannot be read is an empty one; the user may cancel.
        parties.clear();
    }
    if (!self)
        co_return;
    sortParties(parties);
    // Setting m_parties, even to an empty list, is what lets refill past its first test. Text
    // typed during the load counts, since refill reads the field afresh.
    self->m_parties = std::move(parties);
    self->refill();
}

void PartyPickerDialog::refill()
{
    // No value means still loading: the spinner stays, and "no party" is not shown too early.
    if (!m_parties)
        return;
    m_spinner->hide();
    m_shown = filterParties(*m_parties, m_field->text());
    m_list->clear();
    for (const ThirdParty& party : m_shown) {
        QString text = party.name;
        if (party.vatNumber && !party.vatNumber->isEmpty())
            text += u"\n"_s + *party.vatNumber;
        auto* item = new QListWidgetItem(makeIcon(u"hub", PaletteRole::inkMuted), text, m_list);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<qlonglong>(party.id)));
    }
    m_list->setVisible(!m_shown.empty());
    m_empty->setVisible(m_shown.empty());
}

QCoro::Task<std::optional<ThirdParty>> showPartyPicker(QWidget* context, ApiClient& api, DossierToken companyToken)
{
    Navigator* nav = Navigator::of(context);
    // Without a navigator the caller gets the same answer as for a cancelled dialog.
    if (!nav)
        co_return std::nullopt;
    auto* dialog = new PartyPickerDialog(api, std::move(companyToken));
    // Shared between this coroutine and the handler, so the choice can be read after the dialog
    // has closed; it stays empty on cancel.
    auto chosen = std::make_shared<std::optional<ThirdParty>>();
    QPointer<PartyPickerDialog> guard(dialog);
    QObject::connect(dialog, &PartyPickerDialog::picked, dialog, [nav, chosen](const ThirdParty& party) {
        *chosen = party;
        // Popped only after the copy, because `party` refers to an element of the dialog's
        // m_shown.
        nav->pop(QVariant(true));
    });
    QObject::connect(dialog, &PartyPickerDialog::cancelled, dialog, [nav] { nav->pop(); });
    DialogOptions options{.name = u"graphPartyPicker"_s};
    (void)co_await nav->showDialog(dialog, options);
    co_return std::optional<ThirdParty>(*chosen);
}

} // namespace kv::graph
