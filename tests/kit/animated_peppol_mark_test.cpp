// A party's Peppol mark while its check may still be running: what it says, when it pulses,
// and that it stops pulsing at full opacity once the check is done.
#include <gtest/gtest.h>

#include <QHBoxLayout>

#include <optional>

#include "kit/controls/peppol_marks.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "support/theme_pictures.h"
#include "theme/palette.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Motion on for one test (the programs' main turns it off); the next test finds it off again.
struct WithMotion {
    WithMotion()
    {
        Palette p = ThemeHub::instance().palette();
        m_before = p.reduceMotion;
        p.reduceMotion = false;
        ThemeHub::instance().setPalette(p);
    }
    ~WithMotion()
    {
        Palette p = ThemeHub::instance().palette();
        p.reduceMotion = m_before;
        ThemeHub::instance().setPalette(p);
    }
    WithMotion(const WithMotion&) = delete;
    WithMotion& operator=(const WithMotion&) = delete;

private:
    bool m_before = true;
};

// French for one test; the next test finds the language it had before.
struct InFrench {
    InFrench() { AppLocale::instance().code.set(u"fr"_s); }
    ~InFrench() { AppLocale::instance().code.set(m_before); }
    InFrench(const InFrench&) = delete;
    InFrench& operator=(const InFrench&) = delete;

private:
    QString m_before = AppLocale::instance().code.value();
};

struct MarkCase {
    std::optional<bool> registered;
    bool pending;
    QString tooltip; // French
    bool pulses;
};

TEST(AnimatedPeppolMark, SaysItsStateAndPulsesOnlyWhilePending)
{
    const InFrench french;
    const WithMotion motion;
    const MarkCase cases[] = {
        {std::nullopt, false, u"Jamais vérifié sur Peppol"_s, false},
        {std::nullopt, true, u"Vérification Peppol en attente…"_s, true},
        {true, false, u"Enregistré sur Peppol"_s, false},
        {true, true, u"Vérification Peppol en attente…"_s, true},
        {false, false, u"Non enregistré sur Peppol"_s, false},
        {false, true, u"Vérification Peppol en attente…"_s, true},
    };
    for (const MarkCase& c : cases) {
        const QString label = QString::number(c.registered ? int(*c.registered) : -1) + u'/' + QString::number(c.pending);
        EXPECT_EQ(animatedPeppolMarkTooltip(c.registered, c.pending), c.tooltip) << label.toStdString();
        AnimatedPeppolMark mark(18, c.registered, c.pending);
        EXPECT_EQ(mark.toolTip(), c.tooltip) << label.toStdString();
        EXPECT_EQ(mark.pulsing(), c.pulses) << label.toStdString();
        EXPECT_FALSE(mark.grab().isNull());
    }
}

// A check that ends stops the pulse; one that starts again restarts it; the tooltip follows
// each change, and the language too.
TEST(AnimatedPeppolMark, FollowsTheCheckAndTheLanguage)
{
    const InFrench french;
    const WithMotion motion;
    AnimatedPeppolMark mark(16, std::nullopt, true);
    ASSERT_TRUE(mark.pulsing());
    mark.setState(true, false);
    EXPECT_FALSE(mark.pulsing());
    EXPECT_EQ(mark.toolTip(), u"Enregistré sur Peppol"_s);
    mark.setState(true, true);
    EXPECT_TRUE(mark.pulsing());
    AppLocale::instance().code.set(u"nl"_s);
    EXPECT_EQ(mark.toolTip(), Strings::in(u"nl"_s, u"peppol.lookup_pending"_s));
    EXPECT_NE(mark.toolTip(), u"peppol.lookup_pending"_s);
}

TEST(AnimatedPeppolMark, HoldsStillUnderReducedMotion)
{
    AnimatedPeppolMark mark(18, false, true);
    EXPECT_FALSE(mark.pulsing());
    EXPECT_EQ(mark.toolTip(), Strings::of(u"peppol.lookup_pending"_s));
}

TEST(AnimatedPeppolMark, LooksRightInBothThemes)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    for (const auto& [registered, pending] : {std::pair{std::optional<bool>(), false}, std::pair{std::optional(true), false},
                                              std::pair{std::optional(false), false}, std::pair{std::optional(true), true}})
        layout->addWidget(new AnimatedPeppolMark(32, registered, pending));
    row.resize(row.sizeHint());
    row.show();
    kvtest::shootInThemes(&row, u"peppol"_s, u"animated-marks"_s);
}

} // namespace
