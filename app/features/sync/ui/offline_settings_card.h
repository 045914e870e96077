#pragma once
// The offline section of a dossier's settings and its two tiles, which the sync panel shows
// too: whether the dossier is on this device (downloading it on demand with its progress, and
// the switch that downloads it again when it is opened), and the room the local data takes
// with the way to clear it.
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

#include "models/company.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace kv {

class KvSwitch;
class OfflineHub;
class Spinner;

class OfflineAvailabilityTile : public QWidget {
    Q_OBJECT
public:
    // `hub`: none, or a hub whose store is closed, shows only that local storage is missing.
    // `zone`: the user's time zone, for dates older than a week.
    OfflineAvailabilityTile(OfflineHub* hub, Company company, std::optional<FiscalYear> year, QString zone,
                            QWidget* parent = nullptr);

    void refresh();
    QCoro::Task<void> download();

    QLabel* stateText() const { return m_text; }
    QPushButton* downloadButton() const { return m_button; }
    QProgressBar* progressBar() const { return m_bar; }
    QLabel* partialText() const { return m_partial; }
    KvSwitch* autoDownloadSwitch() const { return m_switch; }
    bool showsDownloaded() const { return m_downloaded; }

private:
    QPointer<OfflineHub> m_hub;
    Company m_company;
    std::optional<FiscalYear> m_year;
    QString m_zone;
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_button = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_partial = nullptr;
    KvSwitch* m_switch = nullptr;
    bool m_downloaded = false;
};

class LocalDataTile : public QWidget {
    Q_OBJECT
public:
    explicit LocalDataTile(OfflineHub* hub, QWidget* parent = nullptr);

    QLabel* sizeText() const { return m_text; }
    QPushButton* clearButton() const { return m_clear; }
    bool clearing() const { return m_clearing; }
    const std::optional<qint64>& measured() const { return m_size; }

    QCoro::Task<void> measure();
    QCoro::Task<void> clear();

protected:
    void showEvent(QShowEvent*) override;

private:
    void refresh();
    bool storeOpen() const;

    QPointer<OfflineHub> m_hub;
    QLabel* m_text = nullptr;
    QPushButton* m_clear = nullptr;
    Spinner* m_spinner = nullptr;
    std::optional<qint64> m_size;
    bool m_clearing = false;
    bool m_measuredOnce = false;
};

// The card the dossier's settings tab shows last.
class OfflineSettingsCard : public QWidget {
    Q_OBJECT
public:
    OfflineSettingsCard(OfflineHub* hub, Company company, QString zone, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace kv
