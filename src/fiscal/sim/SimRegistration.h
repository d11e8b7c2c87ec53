#pragma once

#include "fiscal/components/ComponentFactory.h"

#include <QString>

#include <memory>

class Clock;

// Registers the simulator Sim under its programmatic id: every component the
// factory makes of it works in folder with the clock (which must outlive the
// factory) and opens its settings with the editor.
template <class Sim>
void registerSimulator(ComponentFactory &factory, const Clock &clock, const QString &folder,
                       typename Sim::PropertiesEditor editor)
{
    factory.registerComponent(Sim::progId(),
                              [&clock, folder, editor]() -> std::unique_ptr<Component> {
                                  return std::make_unique<Sim>(clock, folder, editor);
                              });
}
