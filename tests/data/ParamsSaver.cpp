// Saves the parameters file in a loop until it is killed: each save is one
// generation, every value of the file holding the generation's number.
#include "data/ParamsStore.h"

#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    ParamsStore store(QString::fromLocal8Bit(argv[1]), {}, QStringLiteral("KASSA1"));
    bool notice = false;
    store.setNoticeHandler([&notice](const QString &) { notice = true; });
    store.openXml();
    if (notice)
        return 3; // the file left by the killed run could not be read
    int generation = store.read(QStringLiteral("Params"), QStringLiteral("Gen"), "0").toInt();
    for (;;) {
        ++generation;
        const QString value = QString::number(generation);
        const ParamsStore::Batch batch(store);
        store.write(QStringLiteral("Params"), QStringLiteral("Gen"), value);
        for (int i = 0; i < 3000; ++i)
            store.write(QStringLiteral("Item%1").arg(i % 30), QStringLiteral("Значение_%1").arg(i),
                        value);
    }
}
