#pragma once
namespace tw {
class WindowRegistry;
// Offers the engine displays to the registry: the plain and skinned gauge
// screens, the digital and large displays, MIN/MAX (engine and A/T), the
// scope, the plain and custom bar displays, the monitoring centre and skin
// mode. Every one of them closes when the link goes down (the no-data sweep
// or a lost port) and gives its opening screen back.
void RegisterDisplayWindows(WindowRegistry& registry);
}  // namespace tw
