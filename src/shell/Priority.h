#pragma once
// Process priority of the program itself, in the priority classes the
// program has always used (32 normal, 64 idle, 128 high, 256 realtime),
// mapped onto the nice value of every thread of the process. Real-time
// scheduling is never requested; raising the priority needs the right to
// lower the nice value and simply fails without it.
#include <QString>

namespace tw {

inline constexpr qint32 kPriorityNormal = 32;
inline constexpr qint32 kPriorityIdle = 64;
inline constexpr qint32 kPriorityHigh = 128;
inline constexpr qint32 kPriorityRealtime = 256;
// Classes between the named ones (nice values that no named class uses).
inline constexpr qint32 kPriorityBelowNormal = 16384;
inline constexpr qint32 kPriorityAboveNormal = 32768;

// Sets the class of the program's own process; true on success.
bool SetProcessPriority(qint32 priorityClass);
// The current class of the program's own process.
qint32 GetProcessPriority();
// "Normal", "Idle", "High", "Realtime" for the current class; "" otherwise.
QString GetPriorityName();
QString PriorityClassName(qint32 priorityClass);

// Nice value of a class, and class of a nice value.
bool NiceForPriorityClass(qint32 priorityClass, int& nice);
qint32 PriorityClassForNice(int nice);

// The text of the message after a priority change ("Priority Set!" or
// "Unable to set Priority!", a line break and the current class name).
QString PriorityMessageText(bool success);

}  // namespace tw
