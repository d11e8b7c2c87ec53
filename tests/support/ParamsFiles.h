#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class TmdData;

// A row of TBL_PROG_PARAMS (names as the store keeps them, "_" for blanks);
// none when the row is not there.
std::optional<QString> storedParam(TmdData &data, const QString &item, const QString &param);

// A "regparams.xml" as people and other tools leave it, made from a good
// file: kinds the program cannot read, and kinds it reads as they were meant.
struct ParamsFileKind
{
    const char *name;
    QByteArray bytes;
    bool readable;
    bool noReadPermission = false;
};
std::vector<ParamsFileKind> paramsFileKinds(const QByteArray &good);
