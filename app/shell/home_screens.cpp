/*
 * Keeps one shared set of screen factories, created on first use, and turns a factory into a
 * widget, falling back to a plain page that names the screen.
 */
#include "shell/home_screens.h"

#include <QLabel>
#include <QVBoxLayout>

#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

HomeScreens& HomeScreens::instance()
{
    static HomeScreens screens;
    return screens;
}

QWidget* HomeScreens::build(const Factory& factory, ApiClient& api, const QString& name)
{
    // An unset factory and one that returns null both end at the placeholder, so the caller gets a
    // widget either way. `name` serves only that page.
    if (factory) {
        if (QWidget* screen = factory(api))
            return screen;
    }
    return placeholder(name);
}

QWidget* HomeScreens::placeholder(const QString& name)
{
    // Made without a parent, so the caller must take ownership.
    auto* page = new QWidget;
    page->setObjectName(u"placeholder:"_s + name);
    page->setAutoFillBackground(true);
    auto* label = new QLabel(Strings::of(u"frame.screen_unavailable"_s, {{u"name"_s, name}}), page);
    label->setObjectName(u"placeholderText"_s);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(TextStyles::bodyMedium());
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(Spacing::page(), Spacing::page(), Spacing::page(), Spacing::page());
    layout->addWidget(label);
    return page;
}

} // namespace kv
