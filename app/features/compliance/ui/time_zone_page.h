#pragma once
// A page of its own around the time-zone tile, opened from the account menu while the
// appearance settings have no place for it yet. Escape or the back button closes it.
#include <QWidget>

namespace kv {

class ApiClient;
class Session;
class TimeZoneTile;

class TimeZonePage : public QWidget {
    Q_OBJECT
public:
    TimeZonePage(ApiClient& api, Session* session, QWidget* parent = nullptr);
    TimeZoneTile* tile() const { return m_tile; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void leave();
    TimeZoneTile* m_tile = nullptr;
};

} // namespace kv
