#pragma once

#include "fiscal/FiscalFakes.h"
#include "fiscal/TNoneKKM.h"

#include <QStringList>

#include <memory>

// The program around the recording register below.
struct RecordingKKMEnv
{
    FiscalTestEnv fiscal;
};

// A register that records what reaches the paper: "S:<text>" for a printed
// line, "H" for the header, "C<type>" for a cut.
class RecordingKKM : private RecordingKKMEnv, public TNoneKKM
{
public:
    RecordingKKM()
        : TNoneKKM(30, RecordingKKMEnv::fiscal.env(), std::make_shared<TNoneKKM::SimState>())
    {
    }

    int PrintString(const QString &text, quint8 alignment, bool wide) override
    {
        actions << QStringLiteral("S:") + text;
        alignments << alignment;
        return 0;
    }
    void PrintHeader() override { actions << QStringLiteral("H"); }
    void CutCheck(int cutType) override { actions << QStringLiteral("C%1").arg(cutType); }

    QStringList actions;
    QList<int> alignments;
};

// Printed lines as "S:" actions.
inline QStringList printed(const QStringList &lines)
{
    QStringList out;
    for (const QString &l : lines)
        out << QStringLiteral("S:") + l;
    return out;
}
