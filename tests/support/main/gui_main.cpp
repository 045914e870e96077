// Test programs of interface folders need a QApplication (offscreen in CI).
#include <QApplication>
#include <QHash>
#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "kit/grid/grid_layout_store.h"
#include "theme/palette.h"

namespace {

// Grid layouts kept for one case only.
class CaseGridState : public kv::GridStateBackend {
public:
    std::optional<QString> gridState(const QString& id) const override
    {
        const auto it = m_states.find(id);
        return it == m_states.end() ? std::nullopt : std::optional<QString>(*it);
    }
    void setGridState(const QString& id, const QString& json) override { m_states.insert(id, json); }

private:
    QHash<QString, QString> m_states;
};

// Every case starts as a screen test wants it, whatever its fixture and whatever the case
// before it left. Without motion: a slide still running moves the rows under a click, which
// then lands somewhere else (a grid's header, sorting it). With no grid layout: a sort or a
// width one case saved in the preferences would meet the next in another order of rows. A
// case that wants motion or a stored layout sets it in its fixture, which comes after this.
class ScreenDefaults : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        kv::Palette palette = kv::ThemeHub::instance().palette();
        palette.reduceMotion = true;
        kv::ThemeHub::instance().setPalette(palette);
        kv::GridLayoutStore::instance().setBackend(std::make_shared<CaseGridState>());
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Local-time readings depend on the zone: pin the one most users of the product live in.
    qputenv("TZ", "Europe/Brussels");
    tzset();
    // Marks this process as the interface test runner: the keychain stays out of reach.
    qputenv("KESTRAVON_UI_TEST_RUNNER", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScreenDefaults);
    return RUN_ALL_TESTS();
}
