#pragma once

#include <QString>

// What the drivers need to know about this computer.
class Workplace
{
public:
    virtual ~Workplace() = default;
    // The computer's network name.
    virtual QString computerName() const = 0;
    // The key that identifies this computer in the database; -1 when it
    // cannot be worked out. Worked out afresh on every call.
    virtual int workplaceKey() const = 0;
};
