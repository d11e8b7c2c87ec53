#pragma once

// A vendor component (fiscal register driver, bank terminal server) as the
// program reaches it: created by programmatic id from a ComponentFactory.
// Each family's interface derives from this.
class Component
{
public:
    virtual ~Component() = default;
};
