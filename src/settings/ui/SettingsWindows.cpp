/*
 * Registers two window factories with the registry: one builds the settings dialog and relays its
 * two signals to the host, the other builds the initialisation-byte editor and hooks its reveal
 * signal to the given callback. Both parent their dialog to the host widget and return it to the
 * registry.
 */
#include "settings/ui/SettingsWindows.h"

#include <QTimer>

#include "common/ui/ScreenHost.h"
#include "common/ui/WindowRegistry.h"
#include "settings/ui/SettingsDialog.h"

namespace tw {

void RegisterSettingsWindows(WindowRegistry& windows, std::function<void()> revealPriorityItems) {
    windows.add(WindowKind::Settings, [](OpenContext& c) -> QWidget* {
        auto* d = new SettingsDialog(c.state, c.host.prompter(), c.host.hostWidget());
        ScreenHost* host = &c.host;
        // The dialog is the context of this connection, so the relay ends when the dialog is
        // destroyed.
        QObject::connect(d, &SettingsDialog::refreshDelayPanel, d,
                         [host](const QString& text) { host->setPanelText(4, text); });
        // The editor opens once the settings dialog has gone.
        QObject::connect(d, &SettingsDialog::codeEditorRequested, host->hostWidget(),
                         [host] { host->windows().open(WindowKind::AddCode); }, Qt::QueuedConnection);
        return d;
    });
    // The callback is moved into the factory once and copied into each connection; an empty one
    // leaves the signal unconnected.
    windows.add(WindowKind::InitEditor, [reveal = std::move(revealPriorityItems)](OpenContext& c) -> QWidget* {
        auto* d = new InitBytesDialog(c.state, c.host.prompter(), c.host.hostWidget());
        if (reveal) QObject::connect(d, &InitBytesDialog::priorityItemsRevealed, d, reveal);
        return d;
    });
}

}  // namespace tw
