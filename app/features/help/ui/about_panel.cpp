/*
 * Builds the about block from labels that are fixed at construction and two that depend on the
 * service's versions answer. VersionCard takes that answer from the cache HelpRuntime holds, or
 * else starts one load; apply() turns whatever is held into text, so it runs once while the card
 * is built and again when a load returns. The links take their addresses from the legal functions
 * and HelpRuntime's addresses, and hand them to help_actions::openOutside. The HelpRuntime must
 * outlive the card, which keeps a reference to it.
 */
#include "features/help/ui/about_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/help/logic/legal_links.h"
#include "features/help/ui/help_actions.h"
#include "features/help/ui/help_services.h"
#include "kit/controls/buttons.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/session_context.h"
#include "shell/window_inset.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// Wrapping is switched off again after styledLabel so that the pill stays on one line. The palette
// is read inside the followTheme callback instead of being captured, so a rerun takes the colours
// in force at that moment.
QLabel* pill(const QString& value, const QString& name, QWidget* parent)
{
    QFont font = TextStyles::labelSmall();
    font.setWeight(QFont::DemiBold);
    QLabel* label = styledLabel(value, font, {.name = name, .wrap = true, .parent = parent});
    label->setWordWrap(false);
    followTheme(label, [label] {
        const Palette& palette = Palette::current();
        applyStyle(label, {StyleRule(u"QLabel"_s)
                               .background(palette.surface())
                               .border(palette.border())
                               .radius(9)
                               .padding(u"3px 8px"_s)
                               .color(palette.ink())});
    });
    return label;
}

QString buildLabel() { return SessionContext::appVersion() + u" · "_s + SessionContext::kBuildToken; }

QString legalIcon(const QString& slug)
{
    if (slug == u"mentions")
        return icon::business.toString();
    if (slug == u"terms")
        return icon::description.toString();
    if (slug == u"sale")
        return icon::receipt.toString();
    if (slug == u"privacy")
        return icon::privacyTip.toString();
    if (slug == u"dpa")
        return icon::pictureAsPdf.toString();
    if (slug == u"cookies")
        return icon::cookie.toString();
    // Any other slug ends here, so a document added to legal::docs still gets a row with an icon
    // before it has one of its own.
    return icon::security.toString();
}

// Makes the row without connecting it: the caller supplies the click. The arrow is part of the
// button's text, so a translated label must not bring its own.
QPushButton* linkRow(const QString& name, const QString& glyph, const QString& label, QWidget* parent)
{
    auto* row = new QPushButton(parent);
    row->setObjectName(name);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setIcon(makeIcon(glyph, PaletteRole::inkMuted));
    row->setText(label + u"  ↗"_s);
    row->setFont(TextStyles::bodyMedium());
    followTheme(row, [row] {
        applyStyle(row, {StyleRule(u"QPushButton"_s)
                             .transparentBackground()
                             .noBorder()
                             .radius(8)
                             .padding(u"2px 2px"_s)
                             .minHeight(24)
                             .color(Palette::current().ink())
                             .set(u"text-align", u"left"_s)});
    });
    return row;
}

} // namespace

VersionCard::VersionCard(HelpRuntime& help, QString zone, QWidget* parent)
    : QWidget(parent), m_help(help), m_zone(std::move(zone))
{
    setObjectName(u"about-version-card"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* logo = new QLabel(this);
    followTheme(logo, [logo] { setIconPixmap(logo, icon::verified, PaletteRole::accent, 32); });
    header->addWidget(logo);
    QFont titleFont = TextStyles::titleMedium();
    titleFont.setWeight(QFont::DemiBold);
    QLabel* title = styledLabel(u"Kestravon "_s + buildLabel(), titleFont,
                                {.name = u"about-version"_s, .wrap = true, .tone = TextTone::ink, .parent = this});
    title->setWordWrap(false);
    header->addWidget(title, 1);
    header->addWidget(pill(Strings::of(u"ap2.build"_s) + u' ' + SessionContext::kBuildToken, u"about-build"_s, this));
    // The platform family this build runs on.
    QLabel* device = pill(u"Linux"_s, u"about-device"_s, this);
    device->setToolTip(Strings::of(u"ap2.this_platform"_s));
    header->addWidget(device);
    column->addLayout(header);
    column->addSpacing(14);

    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(8);
    rows->setVerticalSpacing(6);
    rows->setColumnMinimumWidth(0, 110);
    rows->setColumnStretch(1, 1);
    QFont valueFont = TextStyles::bodyMedium();
    valueFont.setWeight(QFont::DemiBold);
    // Returns the caption so that a caller can hide it together with its value; only the build
    // date's row needs that.
    const auto row = [&](int at, const QString& key, QLabel* value) {
        QLabel* label =
            styledLabel(Strings::of(key), TextStyles::bodySmall(),
                        {.name = u"aboutRowLabel"_s, .wrap = true, .tone = TextTone::muted, .parent = this});
        rows->addWidget(label, at, 0, Qt::AlignTop);
        rows->addWidget(value, at, 1);
        return label;
    };
    row(0, u"ap2.version"_s,
        styledLabel(SessionContext::appVersion(), valueFont,
                    {.name = u"about-app-version"_s, .wrap = true, .tone = TextTone::ink, .parent = this}));
    row(1, u"ap2.build"_s,
        styledLabel(SessionContext::kBuildToken, valueFont,
                    {.name = u"about-build-token"_s, .wrap = true, .tone = TextTone::ink, .parent = this}));
    m_buildDate = styledLabel({}, valueFont,
                              {.name = u"about-build-date"_s, .wrap = true, .tone = TextTone::ink, .parent = this});
    m_buildDateLabel = row(2, u"ap2.build_date"_s, m_buildDate);
    m_platforms =
        styledLabel({}, valueFont, {.name = u"about-platforms"_s, .wrap = true, .tone = TextTone::ink, .parent = this});
    row(3, u"ap2.platforms"_s, m_platforms);
    column->addLayout(rows);
    column->addSpacing(4);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    auto* notes = makeButton(u"about-release-notes"_s, ButtonVariant::Text, this);
    notes->setText(Strings::of(u"about.release_notes"_s));
    notes->setIcon(makeIcon(icon::newReleases, PaletteRole::accent));
    connect(notes, &QPushButton::clicked, this, [this] {
        // The language and m_answer are read at the click, not when the card is built, so an
        // answer that arrived in between is used. The address under the docs site is passed along
        // as the fallback.
        const QString lang = AppLocale::instance().code.value();
        const QUrl fallback = legal::releaseNotesUrl(m_help.addresses().docs, lang);
        help_actions::openOutside(this, legal::notesUrl(m_answer, fallback).toString(), {});
    });
    auto* support = makeButton(u"about-support"_s, ButtonVariant::Text, this);
    support->setText(Strings::of(u"ap2.support"_s));
    support->setIcon(makeIcon(icon::supportAgent, PaletteRole::accent));
    connect(support, &QPushButton::clicked, this, [this] {
        help_actions::openOutside(
            this, legal::supportUrl(m_help.addresses().web, AppLocale::instance().code.value()).toString(), {});
    });
    buttons->addWidget(notes);
    buttons->addWidget(support);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // m_loaded separates "no answer yet" from "asked, and there was none", two cases in which
    // m_answer is equally empty. apply() runs before the load starts, so the labels have their
    // waiting state from the first paint.
    m_answer = help.versions().cached();
    m_loaded = m_answer.has_value();
    apply();
    if (!m_loaded) {
        // The load can outlast the card, so the coroutine holds a QPointer and checks it after the
        // wait. Everything it needs comes in as parameters, which are copied into the coroutine's
        // frame; captures would live in the temporary lambda, which is gone once launch() has
        // returned.
        QPointer<VersionCard> self(this);
        OnlineVersions* versions = &help.versions();
        launch(
            [](QPointer<VersionCard> self, OnlineVersions* versions, QString locale) -> QCoro::Task<void> {
                std::optional<Json> answer = co_await versions->load(locale);
                if (!self)
                    co_return;
                self->m_answer = std::move(answer);
                // Set even when the load brought nothing, so that platformsLine() is told the wait
                // is over.
                self->m_loaded = true;
                self->apply();
            }(self, versions, AppLocale::instance().code.value()),
            u"versions"_s);
    }
}

QString VersionCard::platformsText() const { return m_platforms->text(); }
QString VersionCard::buildDateText() const { return m_buildDate->text(); }

// Can run any number of times, as it only derives texts from m_answer, m_loaded and m_zone.
// Without a date both the value and its caption are hidden, so that no caption stands beside an
// empty place.
void VersionCard::apply()
{
    m_platforms->setText(legal::platformsLine(m_answer, m_loaded, [](const QString& key) { return Strings::of(key); }));
    const QString date = legal::buildDate(m_answer, m_zone);
    m_buildDate->setText(date);
    m_buildDate->setVisible(!date.isEmpty());
    m_buildDateLabel->setVisible(!date.isEmpty());
}

void VersionCard::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A pen 1 wide is centred on its path, half on each side; the inset of 0.5 puts the line on
    // whole pixels inside the widget instead of letting its outer half be cut off.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    QColor fill = palette.accent();
    // Nearly transparent, so the ground behind the card shows through; a dark theme takes a little
    // more of the accent, 10% instead of 6%.
    fill.setAlphaF(palette.roles.dark ? 0.10f : 0.06f);
    painter.fillPath(path, fill);
    painter.setPen(QPen(palette.border(), 1));
    painter.drawPath(path);
}

// The language and the web address are read once here and each row captures its finished address
// by value. The card's own two buttons differ: they build theirs at the click.
AboutPanel::AboutPanel(HelpRuntime& help, QString zone, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"aboutPanel"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* serviceRow = new QHBoxLayout;
    serviceRow->setSpacing(8);
    auto* badge = new QLabel(this);
    followTheme(badge, [badge] { setIconPixmap(badge, icon::verified, PaletteRole::accent, 16); });
    serviceRow->addWidget(badge);
    QFont strong = TextStyles::bodyMedium();
    strong.setWeight(QFont::DemiBold);
    serviceRow->addWidget(
        styledLabel(Strings::of(u"about.service_of"_s), strong,
                    {.name = u"about-service-of"_s, .wrap = true, .tone = TextTone::ink, .parent = this}),
        1);
    column->addLayout(serviceRow);
    column->addSpacing(4);
    QLabel* publisher =
        styledLabel(Strings::of(u"about.publisher"_s), TextStyles::bodySmall(),
                    {.name = u"aboutPublisher"_s, .wrap = true, .tone = TextTone::muted, .parent = this});
    publisher->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(publisher);
    column->addSpacing(16);
    column->addWidget(
        styledLabel(Strings::of(u"about.versions"_s), TextStyles::labelLarge(),
                    {.name = u"aboutVersionsHeading"_s, .wrap = true, .tone = TextTone::ink, .parent = this}));
    column->addSpacing(8);
    m_card = new VersionCard(help, std::move(zone), this);
    column->addWidget(m_card);
    column->addSpacing(16);
    column->addWidget(
        styledLabel(Strings::of(u"about.legal"_s), TextStyles::labelLarge(),
                    {.name = u"aboutLegalHeading"_s, .wrap = true, .tone = TextTone::ink, .parent = this}));
    column->addSpacing(4);

    const QString lang = AppLocale::instance().code.value();
    const QUrl web = help.addresses().web;
    for (const QString& slug : legal::docs(installedFromStore())) {
        // One slug names three things: "privacy" gives the object name legal-privacy, the text key
        // legal.privacy and the icon from legalIcon(). A new slug therefore needs a string under
        // that key.
        QPushButton* row = linkRow(u"legal-"_s + slug, legalIcon(slug), Strings::of(u"legal."_s + slug), this);
        connect(row, &QPushButton::clicked, this,
                [this, url = legal::url(web, slug, lang)] { help_actions::openOutside(this, url.toString(), {}); });
        column->addWidget(row);
    }
    QPushButton* support =
        linkRow(u"legal-support"_s, icon::supportAgent.toString(), Strings::of(u"legal.support"_s), this);
    connect(support, &QPushButton::clicked, this,
            [this, url = legal::supportUrl(web, lang)] { help_actions::openOutside(this, url.toString(), {}); });
    column->addWidget(support);
    column->addSpacing(10);
    const HelpAddresses& addresses = help.addresses();
    QLabel* contact = styledLabel(
        Strings::of(u"common.labelled"_s, {{u"label"_s, Strings::of(u"about.contact"_s)},
                                           {u"value"_s, addresses.supportMail + u" · "_s + addresses.privacyMail
                                                            + u" · "_s + addresses.phone}}),
        TextStyles::bodySmall(), {.name = u"aboutContact"_s, .wrap = true, .tone = TextTone::muted, .parent = this});
    // Selectable, so that the mail addresses and the phone number can be copied.
    contact->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(contact);
}

} // namespace kv
