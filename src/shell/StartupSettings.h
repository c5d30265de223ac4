#pragma once
// Start-up load of settings section "Settings" into AppSettings and
// InitBytes, with the defaults and repairs of each key, the desktop-size
// check and the visual-style marker files. The load shows nothing itself: it
// returns the messages for the caller to show, in order.
#include <QList>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

#include "common/AppState.h"

namespace tw {

// The application title that addresses messages without a title of their own.
inline constexpr const char* kAppTitle = "OBD TARN WELL (NISSAN)";
inline constexpr const char* kMainCaption = "OBD TARN WELL (NISSAN) VERSION 1.32 - ";

struct StartupMessage {
    enum class Icon { None, Information, Exclamation, Critical };
    QString text;
    QString title;
    Icon icon = Icon::None;
};

struct StartupResult {
    QList<StartupMessage> messages;  // in the order they arose
    bool timeOutRepaired = false;
    bool initBytesLoaded = false;
    // Check marks of "XP Style View" / "Classic Style View".
    bool xpStyleChecked = false;
    bool classicStyleChecked = false;
};

// The desktop size of the primary display, or nothing when it cannot be read.
using DesktopSizeSource = std::function<std::optional<QSize>()>;

// Reads every key of section "Settings" in the start-up order with its
// default; repairs "TimeOut" (saved), clamps "RefreshDelay" to 0..100 (not
// saved), applies the init-byte rule and checks the desktop when the display
// warning is on.
StartupResult LoadStartupSettings(AppState& state, const DesktopSizeSource& desktopSize);

// The desktop check alone: no message for exactly 1024 x 768.
std::optional<StartupMessage> CheckDisplaySettings(const std::optional<QSize>& desktop);

// True when the file or folder at `path` exists.
bool FileExists(const QString& path);

// Visual-style marker files in the data folder.
QString StyleOnManifestPath(const AppState& state);   // "Tarnwell Nissan.exe.manifest"
QString StyleOffManifestPath(const AppState& state);  // "Tarnwell NissanOFF.exe.manifest"

// Splits one stored init-byte text into its three two-hex-digit texts;
// false when it is not exactly six hex digits.
bool SplitInitBytes(const QString& text, QStringList& bytes);

namespace startup_text {
inline constexpr const char* InitKeyError =
    "Initialization Configuration Error.  Please Recheck Settings Under Advance Button";
// %1 the settings file, %2 why it cannot be used ("Is a named pipe, not a file").
inline constexpr const char* SettingsFileUnusable =
    "The settings file %1 cannot be used: %2.  The program starts with the default settings, and no setting is "
    "saved this session.";
inline constexpr const char* DisplayReadError = "Error Evaluating The Current Display Settings";
inline constexpr const char* DisplayAlert =
    "OBD TARN WELL Has Not Detected 1024 X 768 Display.  Please Adjust Your Display Setting To View "
    "Properly.\n\nTo Disable This Message Go Under Settings";
}  // namespace startup_text

}  // namespace tw
