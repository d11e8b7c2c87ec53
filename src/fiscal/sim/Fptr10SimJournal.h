/*
 * Binds the shared SimJournal to this simulator's file name in the given folder.
 */
#pragma once

#include "fiscal/sim/SimJournal.h"

// The Atol version 10 simulator's journal, "atol10-journal.jsonl".
class Fptr10SimJournal : public SimJournal
{
public:
    static constexpr const char *FileName = "atol10-journal.jsonl";

    explicit Fptr10SimJournal(const QString &folder)
        : SimJournal(folder, QString::fromLatin1(FileName))
    {
    }
};
