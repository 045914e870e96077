#pragma once
// The sidebar's way back into a tour left unfinished: the step reached and the tour's length on
// an outlined button while the sidebar is expanded, a compass with the same words as its tooltip
// while it is collapsed. Unlike the offer it does not wait a day after a "later"; it shows
// nothing while a tour runs or when no run is unfinished.
#include <QPointer>
#include <QString>
#include <QWidget>

class QPushButton;

namespace kv {

class Sidebar;
class WindowTour;

class TourResumeButton : public QWidget {
    Q_OBJECT
public:
    TourResumeButton(WindowTour& tour, QWidget* parent = nullptr);

    QPushButton* button() const { return m_button; }
    bool showsLabel() const { return m_labelled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void fitLabel();

    WindowTour& m_tour;
    QPushButton* m_button;
    QString m_label; // empty while collapsed
    QPointer<Sidebar> m_sidebar;
    bool m_labelled = true;
};

} // namespace kv
