#pragma once
// The file dialogs of a screen test: every open dialog is answered with the next path given
// (none: cancelled); saving and choosing a folder are always cancelled.
#include <QString>
#include <QStringList>

#include <optional>

#include "kit/dialogs/file_dialogs.h"

namespace kvtest {

class ChosenFiles : public kv::FileDialogs {
public:
    std::optional<QString> next;
    // The kinds the last open dialog offered.
    QStringList askedTypes;
    QCoro::Task<std::optional<QString>> saveFile(QString, QString, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> chooseFolder(QString, QString, QString, QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QStringList>> openFiles(QString, QStringList extensions, bool, QString) override
    {
        askedTypes = extensions;
        if (!next)
            co_return std::nullopt;
        co_return QStringList{*next};
    }
};

} // namespace kvtest
