#pragma once

// A pause of the interface thread. Drivers wait through it so that tests can
// see how long they asked to wait without sleeping.
class Delay
{
public:
    virtual ~Delay() = default;
    virtual void wait(int milliseconds) = 0;
};

// Sleeps the calling thread.
class SystemDelay : public Delay
{
public:
    void wait(int milliseconds) override;
};
