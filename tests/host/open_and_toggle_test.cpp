// What "open" hands to the desktop, and the later launch that asks for the quick panel.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include "files_channel.h"
#include "single_instance.h"
#include "support/wait.h"

using namespace Qt::StringLiterals;
using kv::host::InstanceMessage;

namespace {

// Writes each file for real and asks for a verdict, because name, content and permission bits each
// count on their own.
TEST(OpenWithTheDesktop, WhatWouldRunIsNotOpened)
{
    QTemporaryDir folder;
    struct Case {
        QString name;
        QByteArray bytes;
        bool executable;
        bool opened;
    };
    // Each refused row has its own reason: "install.sh" has no "#!" line and falls by its name,
    // "script" by its first bytes, "facture.pdf.txt" by a desktop entry after an empty line,
    // "rapport.pdf" by its executable bit alone. The ELF mark is split in two literals because E
    // would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {u"facture.pdf"_s, "%PDF-1.4 ...", false, true},
        {u"notes.txt"_s, "Note de frais", false, true},
        {u"kestravon.desktop"_s, "[Desktop Entry]\nExec=sh -c id\n", false, false},
        {u"facture.pdf.txt"_s, "\n[Desktop Entry]\nType=Application\n", false, false},
        {u"install.sh"_s, "echo hi\n", false, false},
        {u"script"_s, "#!/bin/sh\necho hi\n", false, false},
        {u"programme"_s,
         "\x7f"
         "ELF\x02\x01\x01",
         false, false},
        {u"rapport.pdf"_s, "%PDF-1.4 ...", true, false},
    };
    for (const Case& c : cases) {
        const QString path = folder.filePath(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closing flushes the bytes to disk, so the check reads the full content.
        file.close();
        if (c.executable)
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        EXPECT_EQ(kv::host::isSafeToOpen(path), c.opened) << c.name.toStdString();
    }
    EXPECT_FALSE(kv::host::isSafeToOpen(folder.path())) << "a folder is no file";
    EXPECT_FALSE(kv::host::isSafeToOpen(folder.filePath(u"missing.pdf"_s)));
}

TEST(PanelToggleMessage, IsAMessageOfItsOwn)
{
    struct Case {
        QByteArray bytes;
        InstanceMessage::State state;
        bool toggle;
    };
    // The toggle counts only when it stands alone between the header and the closing blank line.
    // With a link beside it the message is accepted but toggles nothing; without the blank line it
    // is still incomplete.
    const Case cases[] = {
        {"KESTRAVON-LINKS 1\nTOGGLE-PANEL\n\n", InstanceMessage::State::Accepted, true},
        {"KESTRAVON-LINKS 1\n\n", InstanceMessage::State::Accepted, false},
        {"KESTRAVON-LINKS 1\nTOGGLE-PANEL\nkestravon://open/home\n\n", InstanceMessage::State::Accepted, false},
        {"KESTRAVON-LINKS 1\nTOGGLE-PANEL\n", InstanceMessage::State::Incomplete, false},
    };
    for (const Case& c : cases) {
        const InstanceMessage message = kv::host::readInstanceMessage(c.bytes, false);
        EXPECT_EQ(message.state, c.state) << c.bytes.toStdString();
        EXPECT_EQ(message.togglePanel, c.toggle) << c.bytes.toStdString();
        // A toggle must not also bring the main window forward.
        if (message.togglePanel) {
            EXPECT_FALSE(message.activation);
        }
    }
}

TEST(PanelToggleMessage, ALaterLaunchAsksTheRunningProgram)
{
    QTemporaryDir folder;
    kv::host::InstanceServer server;
    ASSERT_TRUE(server.listen(folder.filePath(u"kv.sock"_s)));
    int toggles = 0;
    int activations = 0;
    QObject::connect(&server, &kv::host::InstanceServer::panelToggleRequested, [&] { ++toggles; });
    QObject::connect(&server, &kv::host::InstanceServer::activationRequested, [&] { ++activations; });
    // The launch waits without an event loop: it runs beside this one, as a second program would.
    std::atomic<bool> finished = false;
    // Not atomic: the launch thread writes it, and it is read here only after join().
    kv::host::ForwardOutcome outcome = kv::host::ForwardOutcome::Failed;
    std::thread launch([&] {
        outcome = kv::host::forwardPanelToggle(server.socketPath());
        finished = true;
    });
    // The answer goes out from this event loop: it runs until the launch has it.
    const bool answered = kvtest::runUntil([&] { return finished.load(); });
    // Joined before any assertion that can leave the test, since destroying a thread that is still
    // joinable ends the program.
    launch.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(outcome, kv::host::ForwardOutcome::Forwarded);
    EXPECT_EQ(activations, 0);
}

} // namespace
