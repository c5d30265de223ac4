/*
 * Registers two window factories: the CSV conversion, which returns null when StartCsvConversion
 * starts nothing, and the speed trial, whose text callback writes to the host's panel 4 through a
 * captured host pointer.
 */
#include "logs/ui/CsvWindows.h"

#include "common/ui/ScreenHost.h"
#include "common/ui/WindowRegistry.h"
#include "logs/ui/CsvCancelWindow.h"
#include "logs/ui/SpeedTrialWindow.h"

namespace tw {

void RegisterCsvWindows(WindowRegistry& registry) {
    registry.add(WindowKind::CsvCancel, [](OpenContext& c) -> QWidget* {
        return StartCsvConversion(c.state, c.host.prompter(), c.host.hostWidget());
    });
    registry.add(WindowKind::SpeedTrial, [](OpenContext& c) -> QWidget* {
        ScreenHost* host = &c.host;
        return new SpeedTrialWindow(c.state, c.from, host->hostWidget(),
                                    [host](const QString& text) { host->setPanelText(4, text); });
    });
}

}  // namespace tw
