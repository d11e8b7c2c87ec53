/*
 * Runs CashAdmin on stdout, stderr and today's date, returning its result as the exit code.
 */
#include "CashAdmin.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    CashAdmin admin(out, err, QDate::currentDate());
    // mid(1) drops the program path, so run() sees only the user's arguments.
    return admin.run(app.arguments().mid(1));
}
