#pragma once

class Clock;
class Delay;
class Prompt;
class Workplace;
class ComponentFactory;

// The program around a register driver: message boxes, the clock, pauses,
// this computer, and the vendor components by programmatic id. Every member
// must outlive the drivers made with it.
struct KKMEnvironment
{
    ComponentFactory &components;
    Prompt &prompt;
    const Clock &clock;
    Delay &delay;
    const Workplace &workplace;
};
