#pragma once

#include <QString>

// The folder that holds "regparams.xml", "Tmp", "Forms", the default database
// and the backups: $CASH_HOME when set; else the executable's folder when the
// program may write there (a build tree); else the user's data folder
// ($XDG_DATA_HOME/cash, else ~/.local/share/cash), as for an installed program.
namespace ProgramFolder {

// What the choice looks at, gathered apart so that the rule can be tested.
struct Inputs
{
    QString cashHome;
    QString executableFolder;
    bool executableFolderWritable = false;
    QString xdgDataHome;
    QString homeFolder;
};

// The name of the program's folder inside the user's data folder.
QString name();

QString choose(const Inputs &in);
// The folder for this process; the user's data folder is made when it is chosen.
QString path();
// A file or folder inside the program folder.
QString file(const QString &name);

} // namespace ProgramFolder
