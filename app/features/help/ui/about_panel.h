#pragma once
// The about block: who publishes the service, the version card (this build and the versions
// the service publishes), the legal documents on the product's site, the support page and
// the contact line.
#include <QPointer>
#include <QWidget>

#include <optional>

#include "models/json_read.h"

class QLabel;

namespace kv {

class HelpRuntime;

class VersionCard : public QWidget {
    Q_OBJECT
public:
    VersionCard(HelpRuntime& help, QString zone, QWidget* parent = nullptr);
    QString platformsText() const;
    QString buildDateText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    HelpRuntime& m_help;
    QString m_zone;
    std::optional<Json> m_answer;
    bool m_loaded = false;
    QLabel* m_platforms = nullptr;
    QLabel* m_buildDate = nullptr;
    QLabel* m_buildDateLabel = nullptr;
};

class AboutPanel : public QWidget {
    Q_OBJECT
public:
    // `zone`: the user's time zone, in which the build's date shows.
    AboutPanel(HelpRuntime& help, QString zone, QWidget* parent = nullptr);
    VersionCard* card() const { return m_card; }

private:
    VersionCard* m_card = nullptr;
};

} // namespace kv
