#pragma once

#include <QString>

// The folder that holds "regparams.xml", "Tmp", "Forms", the default database
// and the backups: $CASH_HOME when set, else the executable's folder.
namespace ProgramFolder {

QString path();
// A file or folder inside the program folder.
QString file(const QString &name);

} // namespace ProgramFolder
